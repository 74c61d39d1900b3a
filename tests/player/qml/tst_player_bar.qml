import QtQuick
import QtQuick.Controls
import QtTest
import Halcyra
import HalcyraTest

// The player bar in a window like the app's: it appears with a station, follows its title,
// its buttons reach the engine, its output button opens the speaker sheet, and a tap opens
// the now-playing screen.
TestCase {
    id: testCase
    name: "PlayerBar"
    when: windowShown

    property var window: null
    readonly property var bar: window ? window.bar : null

    Component { id: harness; PlayerHarness {} }

    function init() {
        PlayerTest.reset()
        window = createTemporaryObject(harness, null)
        verify(window !== null)
        tryCompare(bar, "visible", false)
    }

    function showTheme(mode) {
        TestSupport.setThemeMode(mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
    }

    function playJazz(siblings) {
        PlayerTest.playStation({ uuid: "jazz", name: "Radio Swiss Jazz", country: "Switzerland", codec: "MP3", bitrate: 128 }, siblings || 0)
        tryCompare(bar, "visible", true)
        tryCompare(bar.controller, "playing", true)
    }

    function test_hiddenUntilAStationLoads() {
        compare(bar.height, 0)
        playJazz()
        verify(bar.height >= 52)
        compare(findChild(bar, "barTitle").text, "Radio Swiss Jazz")
        compare(findChild(bar, "barSubtitle").text, "Switzerland")
        // The subtitle switches to the stream title as soon as one is read.
        PlayerTest.emitTitle("Miles Davis - So What")
        tryCompare(findChild(bar, "barSubtitle"), "text", "Miles Davis - So What")
        verify(!findChild(bar, "recordingBadge").visible)
        bar.recording = true
        verify(findChild(bar, "recordingBadge").visible)
    }

    function test_buttonsReachTheEngine() {
        playJazz()
        mouseClick(findChild(bar, "barPlayPause"))
        compare(PlayerTest.playerCalls[PlayerTest.playerCalls.length - 1], "pause")
        mouseClick(findChild(bar, "barStop"))
        tryCompare(bar, "visible", false)
        compare(PlayerTest.status, 0)
        compare(PlayerTest.playerCalls[PlayerTest.playerCalls.length - 1], "stop")
    }

    function test_volumeSliderAndSymbol() {
        playJazz()
        const slider = findChild(bar, "barVolume")
        const symbol = findChild(bar, "barVolumeSymbol")
        compare(symbol.name, "volumeLow")
        mouseClick(slider, slider.width - 4, slider.height / 2)
        tryVerify(() => PlayerTest.volume > 0.9)
        compare(symbol.name, "volumeHigh")
        mouseClick(slider, 6, slider.height / 2)
        tryCompare(PlayerTest, "volume", 0)
        compare(symbol.name, "volumeMuted")
    }

    function test_outputButtonOpensTheSpeakerSheet() {
        playJazz()
        PlayerTest.holdSpeakerSearch(true)
        PlayerTest.setSpeakersToFind(["Kitchen"])
        const output = findChild(bar, "outputButton")
        compare(output.tooltip, "This device")
        compare(output.symbol, "speaker")
        mouseClick(output)
        const picker = findChild(bar, "speakerPicker")
        tryCompare(picker, "opened", true)
        compare(PlayerTest.speakerSearches, 1)
        tryVerify(() => findChild(picker.contentItem, "discoveringSpinner").visible)
        verify(findChild(picker.contentItem, "speakerRow1") === null)
        PlayerTest.releaseSpeakerSearch()
        tryVerify(() => !findChild(picker.contentItem, "discoveringSpinner").visible)
        verify(findChild(picker.contentItem, "speakerRow1") !== null)
        mouseClick(findChild(picker.contentItem, "speakerRow1"))
        tryCompare(picker, "opened", false)
        compare(PlayerTest.outputName, "Kitchen")
        compare(output.tooltip, "Kitchen")
        compare(output.symbol, "speakerFilled")
    }

    function test_tapOpensNowPlaying() {
        playJazz()
        mouseClick(findChild(bar, "barTitle"))
        tryCompare(window.navigator, "depth", 2)
        compare(window.navigator.currentItem.objectName, "NowPlayingScreen")
    }

    function test_enterOpensNowPlayingFromTheKeyboard() {
        playJazz()
        bar.forceActiveFocus(Qt.TabFocusReason)
        verify(findChild(bar, "focusRing").visible)
        PlayerTest.keyClick(window, Qt.Key_Return)
        tryCompare(window.navigator, "depth", 2)
    }

    function test_tabOrderWalksTheButtons() {
        playJazz()
        bar.forceActiveFocus(Qt.TabFocusReason)
        const expected = ["outputButton", "barPlayPause", "barStop", "barSleepTimer", "barVolume"]
        for (const name of expected) {
            PlayerTest.keyClick(window, Qt.Key_Tab)
            tryVerify(() => window.activeFocusItem && window.activeFocusItem.objectName === name,
                      1000, "focus on " + name)
        }
    }

    function test_sleepTimerShowsTheTimeLeftAndCancels() {
        playJazz()
        const button = findChild(bar, "barSleepTimer")
        const label = findChild(bar, "sleepTimerLabel")
        compare(label.text, "Sleep")
        mouseClick(button)
        const menu = findChild(bar, "sleepTimerMenu")
        tryCompare(menu, "opened", true)
        verify(!findChild(menu.contentItem, "sleepCancel").enabled)
        // Live radio has no end to wait for.
        verify(!findChild(menu.contentItem, "sleepAtItemEnd").enabled)
        mouseClick(findChild(menu.contentItem, "sleep_45"))
        tryCompare(menu, "opened", false)
        verify(label.text === "Sleep 45:00" || label.text === "Sleep 44:59", label.text)
        mouseClick(button)
        tryCompare(menu, "opened", true)
        const cancel = findChild(menu.contentItem, "sleepCancel")
        tryCompare(cancel, "enabled", true)
        mouseClick(cancel)
        tryCompare(label, "text", "Sleep")
    }

    function test_sleepTimerPicture_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_sleepTimerPicture(data) {
        showTheme(data.mode)
        playJazz()
        PlayerTest.emitTitle("Miles Davis - So What")
        mouseClick(findChild(bar, "barSleepTimer"))
        const menu = findChild(bar, "sleepTimerMenu")
        tryCompare(menu, "opened", true)
        mouseClick(findChild(menu.contentItem, "sleep_30"))
        tryCompare(menu, "opened", false)
        window.width = 720
        window.height = 200
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(TestSupport.screenshotPath("sleep_timer_bar_" + data.mode))
        mouseClick(findChild(bar, "barSleepTimer"))
        tryCompare(menu, "opened", true)
        window.height = 480
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(TestSupport.screenshotPath("sleep_timer_menu_" + data.mode))
        menu.close()
        PlayerTest.stop()
    }

    function test_picture_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_picture(data) {
        showTheme(data.mode)
        PlayerTest.playStation({ uuid: "long", name: "Deutschlandfunk Kultur – Das Feuilleton im Radio mit einem sehr langen Namen",
                                 country: "Germany" })
        tryCompare(bar, "visible", true)
        PlayerTest.emitTitle("Johann Sebastian Bach - Brandenburgisches Konzert Nr. 3 G-Dur BWV 1048: I. Allegro")
        tryCompare(findChild(bar, "barSubtitle"), "text",
                   "Johann Sebastian Bach - Brandenburgisches Konzert Nr. 3 G-Dur BWV 1048: I. Allegro")
        bar.recording = true
        verify(findChild(bar, "barTitle").truncated)
        window.width = 720
        window.height = 200
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(TestSupport.screenshotPath("player_bar_" + data.mode))
    }

    function cleanupTestCase() {
        TestSupport.setThemeMode("light")
        PlayerTest.reset()
    }
}
