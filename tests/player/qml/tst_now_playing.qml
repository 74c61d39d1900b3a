import QtQuick
import QtQuick.Controls
import QtTest
import Halcyra
import HalcyraTest

// The live now-playing screen, opened from the player bar: the station's lines, the star,
// the live window with its 30 s buttons, skipping, the volume row and its sheet, and
// closing itself when the station goes away.
TestCase {
    id: testCase
    name: "NowPlaying"
    when: windowShown

    property var window: null
    readonly property var screen: window ? window.navigator.currentItem : null

    Component { id: harness; PlayerHarness {} }

    function init() {
        PlayerTest.reset()
        window = createTemporaryObject(harness, null)
        verify(window !== null)
    }

    function showTheme(mode) {
        TestSupport.setThemeMode(mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
    }

    function open(fields, siblings) {
        PlayerTest.playStation(fields, siblings || 0)
        tryCompare(window.bar, "visible", true)
        tryCompare(window.bar.controller, "playing", true)
        mouseClick(findChild(window.bar, "barTitle"))
        tryCompare(window.navigator, "depth", 2)
        compare(screen.objectName, "NowPlayingScreen")
        tryCompare(window.navigator, "busy", false)
    }

    function item(name) {
        return findChild(screen, name)
    }

    function test_showsTheStation() {
        open({ uuid: "jazz", name: "Radio Swiss Jazz", country: "Switzerland", codec: "MP3", bitrate: 128,
               tags: "jazz,swing,bebop,cool,fusion,latin,smooth,vocal,big band,blues,soul,funk" })
        compare(findChild(screen.header, "screenTitle").text, "Now Playing")
        compare(item("stationName").text, "Radio Swiss Jazz")
        verify(!item("streamTitle").visible)
        compare(item("country").text, "Switzerland")
        compare(item("codecLine").text, "MP3 · 128 kbps")
        // Twelve tags, eight chips.
        compare(screen.station.tags.length, 8)
        compare(screen.station.tags[7], "vocal")
        PlayerTest.emitTitle("Miles Davis - So What")
        tryCompare(item("streamTitle"), "text", "Miles Davis - So What")
        verify(item("streamTitle").visible)
        // A plain stream has no live window and no 30 s buttons.
        verify(!item("dvrTimeline").visible)
        verify(!item("back30").visible)
        verify(!item("previousStation").enabled)
    }

    function test_noCodecNoTagsNoLines() {
        open({ uuid: "bare", name: "Bare", country: "" })
        verify(!item("country").visible)
        verify(!item("codecLine").visible)
        verify(!item("tagChips").visible)
    }

    function test_starOnlyWhenSignedIn() {
        open({ uuid: "jazz", name: "Radio Swiss Jazz" })
        const star = findChild(screen.header, "starButton")
        verify(!star.visible)
        PlayerTest.setSignedIn(true)
        tryCompare(star, "visible", true)
        compare(star.symbol, "star")
        mouseClick(star)
        tryCompare(star, "symbol", "starFilled")
        verify(PlayerTest.isUsersStation("jazz"))
        mouseClick(star)
        tryCompare(star, "symbol", "star")
        verify(!PlayerTest.isUsersStation("jazz"))
    }

    function test_liveWindowAndThirtySecondButtons() {
        open({ uuid: "mirror", name: "Mirror FM", hls: true })
        const back = item("back30")
        const forward = item("forward30")
        const timeline = item("dvrTimeline")
        verify(back.visible && forward.visible)
        // Fifteen seconds of window: grey, still, and the buttons do nothing yet.
        PlayerTest.emitWindow(15, 15)
        verify(timeline.visible)
        verify(timeline.model.flat)
        verify(!back.enabled && !forward.enabled)
        // Two minutes: the accent window, and the buttons move in it.
        PlayerTest.emitWindow(120, 120)
        tryCompare(back, "enabled", true)
        verify(!timeline.model.flat)
        compare(timeline.model.reachableStart, 480)
        mouseClick(back)
        tryVerify(() => PlayerTest.playerCalls[PlayerTest.playerCalls.length - 1] === "seek 90000")
        // A tap a minute before live on the bar.
        const bar = findChild(timeline, "dvrBar")
        mouseClick(bar, bar.width * 540 / 600, bar.height / 2)
        compare(PlayerTest.playerCalls[PlayerTest.playerCalls.length - 1], "seek 60000")
    }

    function test_skipsWithinTheList() {
        open({ uuid: "jazz", name: "Radio Swiss Jazz" }, 2)
        const next = item("nextStation")
        verify(next.enabled)
        mouseClick(next)
        tryCompare(item("stationName"), "text", "Sibling 1")
        mouseClick(item("previousStation"))
        tryCompare(item("stationName"), "text", "Radio Swiss Jazz")
    }

    function test_closeStopsAndTheScreenCloses() {
        open({ uuid: "jazz", name: "Radio Swiss Jazz" })
        mouseClick(findChild(screen.header, "closeButton"))
        tryCompare(window.navigator, "depth", 1)
        compare(PlayerTest.status, 0)
        verify(!window.bar.visible)
    }

    function test_stopElsewhereClosesTheScreen() {
        open({ uuid: "jazz", name: "Radio Swiss Jazz" })
        PlayerTest.stop()
        tryCompare(window.navigator, "depth", 1)
    }

    function test_openedWithNothingLoadedClosesAtOnce() {
        window.openRoute("/now-playing")
        tryCompare(window.navigator, "depth", 1)
    }

    function test_muteAndVolumeRow() {
        open({ uuid: "jazz", name: "Radio Swiss Jazz" })
        const mute = item("muteButton")
        compare(mute.tooltip, "Mute")
        compare(mute.symbol, "volumeLow")
        mouseClick(mute)
        tryCompare(PlayerTest, "volume", 0)
        compare(mute.symbol, "volumeMuted")
        compare(item("volumeSlider").value, 0)
        mouseClick(mute)
        tryCompare(PlayerTest, "volume", 0.33)
    }

    function test_deviceButtonListsThisDeviceWithoutDiscovery() {
        open({ uuid: "jazz", name: "Radio Swiss Jazz" })
        const device = item("deviceButton")
        compare(findChild(device, "deviceName").text, "This device")
        compare(findChild(device, "deviceSymbol").name, "computer")
        verify(device.width <= 160)
        mouseClick(device)
        const picker = findChild(item("volumeDeviceBar"), "speakerPicker")
        tryCompare(picker, "opened", true)
        tryVerify(() => !findChild(picker.contentItem, "discoveringSpinner").visible)
        compare(picker.speakers.rowCount(), 1)
        const row = findChild(picker.contentItem, "speakerRow0")
        verify(findChild(row, "checkMark").visible)
        mouseClick(row)
        tryCompare(picker, "opened", false)
        compare(PlayerTest.outputName, "This device")
    }

    function test_longSpeakerNameIsCut() {
        PlayerTest.setSpeakersToFind(["The Very Long Living Room Speaker Name Upstairs"])
        open({ uuid: "jazz", name: "Radio Swiss Jazz" })
        mouseClick(item("deviceButton"))
        const picker = findChild(item("volumeDeviceBar"), "speakerPicker")
        tryVerify(() => findChild(picker.contentItem, "speakerRow1") !== null)
        mouseClick(findChild(picker.contentItem, "speakerRow1"))
        tryCompare(picker, "opened", false)
        const device = item("deviceButton")
        tryCompare(findChild(device, "deviceName"), "text", "The Very Long Living Room Speaker Name Upstairs")
        verify(device.width <= 160)
        verify(findChild(device, "deviceName").truncated)
        compare(findChild(device, "deviceSymbol").name, "speaker")
    }

    function test_tabOrderWalksTheControls() {
        PlayerTest.setSignedIn(true)
        open({ uuid: "mirror", name: "Mirror FM", hls: true }, 1)
        PlayerTest.emitWindow(120, 120)
        tryCompare(item("back30"), "enabled", true)
        findChild(screen.header, "backButton").forceActiveFocus(Qt.TabFocusReason)
        const expected = ["starButton", "closeButton", "dvrBar", "previousStation", "back30", "playPause", "forward30",
                          "nextStation", "recordButton", "muteButton", "volumeSlider", "deviceButton"]
        for (const name of expected) {
            PlayerTest.keyClick(window, Qt.Key_Tab)
            tryVerify(() => window.activeFocusItem && window.activeFocusItem.objectName === name, 1000, "focus on " + name)
        }
        // The focused control shows its ring.
        verify(item("deviceButton").visualFocus)
    }

    function test_picture_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_picture(data) {
        showTheme(data.mode)
        PlayerTest.setSignedIn(true)
        open({ uuid: "picture", name: "Deutschlandfunk Kultur – Das Feuilleton im Radio mit einem sehr langen Namen",
               country: "Germany", codec: "MP3", bitrate: 128, hls: true,
               tags: "culture,talk,classical,news,jazz,features,radio plays,literature,science,music" }, 3)
        PlayerTest.emitTitle("Johann Sebastian Bach - Brandenburgisches Konzert Nr. 3 G-Dur BWV 1048: I. Allegro")
        PlayerTest.emitWindow(300, 240)
        tryCompare(item("back30"), "enabled", true)
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(TestSupport.screenshotPath("now_playing_" + data.mode))
    }

    function test_speakerSheetPicture_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_speakerSheetPicture(data) {
        showTheme(data.mode)
        PlayerTest.setSpeakersToFind(["Kitchen", "Living Room"])
        open({ uuid: "jazz", name: "Radio Swiss Jazz", country: "Switzerland", codec: "MP3", bitrate: 128 })
        PlayerTest.holdSpeakerSearch(true)
        mouseClick(item("deviceButton"))
        const picker = findChild(item("volumeDeviceBar"), "speakerPicker")
        tryCompare(picker, "position", 1)
        tryVerify(() => findChild(picker.contentItem, "discoveringSpinner").visible)
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(TestSupport.screenshotPath("speaker_sheet_searching_" + data.mode))
        PlayerTest.releaseSpeakerSearch()
        tryVerify(() => findChild(picker.contentItem, "speakerRow2") !== null)
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(TestSupport.screenshotPath("speaker_sheet_" + data.mode))
        picker.close()
    }

    // The real scan finds simulated speakers on loopback; the sheet lists them by zone name,
    // the long one cut, and the keyboard reaches the rows and closes the sheet.
    function test_speakerSheetListsSimulatedSpeakers_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_speakerSheetListsSimulatedSpeakers(data) {
        showTheme(data.mode)
        const longName = "Living Room Bookshelf Speaker by the Big Window Facing the Garden and the Old Apple Tree Beyond the Fence"
        verify(PlayerTest.useSimulatedSpeakers(["Kitchen", longName, "Porch"]))
        open({ uuid: "jazz", name: "Radio Swiss Jazz", country: "Switzerland", codec: "MP3", bitrate: 128 })
        mouseClick(item("deviceButton"))
        const picker = findChild(item("volumeDeviceBar"), "speakerPicker")
        tryCompare(picker, "position", 1)
        tryVerify(() => findChild(picker.contentItem, "speakerRow3") !== null, 15000)
        tryVerify(() => !findChild(picker.contentItem, "discoveringSpinner").visible)
        compare(picker.speakers.rowCount(), 4)
        const names = [0, 1, 2, 3].map(i => findChild(picker.contentItem, "speakerRow" + i).name)
        compare(names, ["This device", "Kitchen", longName, "Porch"])
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(TestSupport.screenshotPath("speaker_sheet_simulated_" + data.mode))
        const longRow = findChild(picker.contentItem, "speakerRow2")
        // The name is cut with an ellipsis inside its row; the check mark column keeps its place.
        verify(longRow.contentItem.children[1].truncated)
        verify(longRow.width <= picker.width)

        // Tab moves the focus into the sheet; Escape closes it and nothing is selected.
        PlayerTest.keyClick(window, Qt.Key_Tab)
        tryVerify(() => {
            for (let at = window.activeFocusItem; at; at = at.parent)
                if (at === picker.contentItem)
                    return true
            return false
        }, 2000, "focus inside the sheet")
        PlayerTest.keyClick(window, Qt.Key_Escape)
        tryCompare(picker, "opened", false)
        compare(PlayerTest.outputName, "This device")
        PlayerTest.reset()
    }

    // A Sonos speaker and a generic renderer found by the same search, side by side, each
    // with the marker of its kind; the renderer shows its own icon.
    function test_speakerSheetListsARendererBesideASpeaker_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_speakerSheetListsARendererBesideASpeaker(data) {
        showTheme(data.mode)
        verify(PlayerTest.useSimulatedSpeakers(["Kitchen"]))
        verify(PlayerTest.useSimulatedRenderer("Living Room TV"))
        open({ uuid: "jazz", name: "Radio Swiss Jazz", country: "Switzerland", codec: "MP3", bitrate: 128 })
        mouseClick(item("deviceButton"))
        const picker = findChild(item("volumeDeviceBar"), "speakerPicker")
        tryCompare(picker, "position", 1)
        tryVerify(() => findChild(picker.contentItem, "speakerRow2") !== null, 15000)
        tryVerify(() => !findChild(picker.contentItem, "discoveringSpinner").visible)
        const rows = [0, 1, 2].map(i => findChild(picker.contentItem, "speakerRow" + i))
        compare(rows.map(row => row.name), ["This device", "Kitchen", "Living Room TV"])
        compare(rows.map(row => findChild(row, "kindMarker").visible), [false, true, true])
        compare(findChild(rows[1], "kindMarker").text, "Sonos")
        compare(findChild(rows[2], "kindMarker").text, "DLNA")
        compare(rows[2].symbol, "renderer")
        tryCompare(findChild(rows[2], "deviceIcon"), "status", Image.Ready, 5000)
        compare(findChild(rows[1], "deviceIcon").status, Image.Null)
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(TestSupport.screenshotPath("speaker_sheet_renderer_" + data.mode))
        picker.close()
        tryCompare(picker, "opened", false)
        PlayerTest.reset()
    }

    function cleanupTestCase() {
        TestSupport.setThemeMode("light")
        PlayerTest.reset()
    }
}
