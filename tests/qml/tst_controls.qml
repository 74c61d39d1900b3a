import QtQuick
import QtQuick.Controls
import QtTest
import Halcyra
import HalcyraTest

// Every shared control, created from the module on one page, checked in light and dark.
TestCase {
    id: testCase
    name: "Controls"
    when: windowShown
    visible: true
    width: 900
    height: 640

    property var page: null

    Component { id: galleryComponent; ControlGallery {} }
    SignalSpy { id: spy }

    function showTheme(mode) {
        TestSupport.setThemeMode(mode)
        tryCompare(Theme, "dark", mode === "dark")
        // The 200 ms blend has ended once the surface is the look's own.
        tryVerify(() => Qt.colorEqual(Theme.surface, mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
    }

    function init() {
        page = createTemporaryObject(galleryComponent, testCase)
        verify(page !== null)
        spy.clear()
        spy.signalName = ""
    }

    // Pixels are read from the whole page: a grab of a nested item is not placed reliably.
    function pixel(item, x, y) {
        const point = item.mapToItem(page, x, y)
        return grabImage(page).pixel(Math.round(point.x), Math.round(point.y))
    }

    function findByName(item, name) {
        return findChild(item, name)
    }

    function test_gallery_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_gallery(data) {
        showTheme(data.mode)
        waitForRendering(page)
        grabImage(page).save(TestSupport.screenshotPath("controls_" + data.mode))
        // Filled button: accent face, black label in both looks, ink outline.
        verify(Qt.colorEqual(pixel(page.button, Math.round(page.button.width / 2), 6), Theme.accent))
        verify(Qt.colorEqual(page.button.contentItem.color, "black"))
        verify(Qt.colorEqual(pixel(page.button, Math.round(page.button.width / 2), 1), Theme.ink))
        // Text button: no face, ink label.
        verify(Qt.colorEqual(page.textButton.contentItem.color, Theme.ink))
        // Switch on: positive track.
        verify(Qt.colorEqual(page.toggle.indicator.color, Theme.positive))
        // Card: surface face, ink shadow 3 px right and down.
        verify(Qt.colorEqual(pixel(page.card, page.card.width / 2, page.card.height / 2 - 20), Theme.surface))
        const shadow = findByName(page.card, "shadow")
        compare(shadow.x, 3)
        compare(shadow.y, 3)
        verify(Qt.colorEqual(shadow.color, Theme.ink))
        compare(page.card.radius, 6)
        // An input that is not acceptable is outlined in the error colour.
        verify(Qt.colorEqual(page.invalidField.background.border.color, Theme.error))
        verify(Qt.colorEqual(page.field.background.border.color, Theme.ink))
        // Tab bar: muted strip; the selected tab's indicator in surface.
        verify(Qt.colorEqual(page.tabs.background.color, Theme.muted))
    }

    function test_segmentedChoice() {
        spy.target = page.segments
        spy.signalName = "activated"
        mouseClick(findByName(page.segments, "segment2"))
        compare(page.segments.currentIndex, 2)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], 2)
    }

    function test_playPauseStates() {
        compare(findByName(page.plainPlay, "symbol").name, "play")
        compare(findByName(page.raisedPlay, "symbol").name, "pause")
        verify(findByName(page.raisedPlay, "raisedFace").visible)
        verify(!findByName(page.plainPlay, "raisedFace").visible)
        // Loading: spinner, no symbol, not pressable.
        verify(findByName(page.loadingPlay, "spinner").visible)
        verify(!findByName(page.loadingPlay, "symbol").visible)
        verify(!page.loadingPlay.enabled)
        spy.target = page.loadingPlay
        spy.signalName = "clicked"
        mouseClick(page.loadingPlay)
        compare(spy.count, 0)
        spy.target = page.plainPlay
        mouseClick(page.plainPlay)
        compare(spy.count, 1)
    }

    function test_spinnerTurnsOnlyWhileShown() {
        verify(page.loadingPlay.spinning)
        verify(!page.raisedPlay.spinning)
        page.loadingPlay.visible = false
        verify(!page.loadingPlay.spinning)
        page.loadingPlay.visible = true
        verify(page.loadingPlay.spinning)
        page.loadingPlay.loading = false
        verify(!page.loadingPlay.spinning)
        verify(!findByName(page.loadingPlay, "spinner").visible)
    }

    function test_skipButtons() {
        compare(page.skipBack.tooltipText, "Back 30s")
        compare(page.skipForward.tooltipText, "Forward 15s")
        compare(findByName(page.skipForward, "number").text, "15")
        verify(page.skipBack.readySymbol)
        verify(!page.skipForward.readySymbol)
    }

    function test_timeLabel() {
        compare(page.timeLabel.text, "62:03.4")
        page.timeLabel.tenths = false
        compare(page.timeLabel.text, "1:02:03")
        page.timeLabel.durationMs = null
        compare(page.timeLabel.text, "--:--")
    }

    function test_speedControl() {
        compare(findByName(page.speed, "speedLabel").text, "1.25\u00D7")
        spy.target = page.speed
        spy.signalName = "speedChosen"
        mouseClick(page.speed)
        const menu = findByName(page.speed, "speedMenu")
        tryCompare(menu, "opened", true)
        compare(menu.count, 7)
        compare(menu.itemAt(0).objectName, "speed_0.5")
        mouseClick(menu.itemAt(6))
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], 2)
        // A speaker takes no speed: the control disappears, and comes back.
        page.speed.speakerActive = true
        verify(!page.speed.visible)
        compare(page.speed.implicitWidth, 0)
        page.speed.speakerActive = false
        verify(page.speed.visible)
    }

    function test_scrubBar() {
        const timeline = findByName(page.scrub, "scrubTimeline")
        compare(timeline.viewEnd, 300)
        verify(timeline.seekEnabled)
        compare(findByName(page.scrub, "durationLabel").text, "5:00")
        compare(findByName(page.scrub, "positionLabel").text, "1:35")
        spy.target = page.scrub
        spy.signalName = "seekRequested"
        mouseClick(timeline, timeline.width / 2, timeline.height / 2)
        compare(spy.count, 1)
        fuzzyCompare(spy.signalArguments[0][0], 150000, 1000)
        // The keyboard: Tab reaches the track, which shows its ring; arrows seek 5 s.
        const track = findByName(page.scrub, "scrubPlayhead")
        track.forceActiveFocus(Qt.TabFocusReason)
        verify(findByName(page.scrub, "focusRing").visible)
        keyClick(Qt.Key_Right)
        compare(spy.count, 2)
        compare(spy.signalArguments[1][0], 100000)
        keyClick(Qt.Key_Left)
        compare(spy.signalArguments[2][0], 90000)
        spy.clear()
        // Without a duration: "--:--", a 0…1 track, and no seeking.
        page.scrub.durationMs = null
        compare(findByName(page.scrub, "durationLabel").text, "--:--")
        compare(timeline.viewEnd, 1)
        verify(!timeline.seekEnabled)
        mouseClick(timeline, timeline.width / 4, timeline.height / 2)
        keyClick(Qt.Key_Right)
        compare(spy.count, 0)
    }

    function test_keyboardFocusIsVisible_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_keyboardFocusIsVisible(data) {
        showTheme(data.mode)
        page.button.forceActiveFocus(Qt.TabFocusReason)
        verify(page.button.visualFocus)
        const ring = findByName(page.button.background, "focusRing")
        verify(ring.visible)
        verify(Qt.colorEqual(ring.border.color, Theme.ink))
        // Tab moves on to the next control, which shows the mark instead.
        keyClick(Qt.Key_Tab)
        verify(!ring.visible)
        verify(page.textButton.visualFocus)
        verify(findByName(page.textButton.background, "focusRing").visible)
        keyClick(Qt.Key_Tab)
        verify(findByName(page.segments, "segment0").visualFocus)
    }

    function cleanupTestCase() {
        TestSupport.setThemeMode("light")
    }
}
