import QtQuick
import QtQuick.Controls
import QtTest
import Halcyra
import HalcyraTest

// The home screen's offer to continue what another of the listener's computers played, in
// the real frame against the real service: its text, Dismiss, and Continue, which plays the
// station here. Pictures in light and dark.
TestCase {
    id: testCase
    name: "Handoff"
    when: windowShown

    property var frame: null

    function init() {
        SignedIn.stopPlayback()
        // The home screen asks once while it lives: a previous test's, not yet destroyed,
        // would hand a new one the answer it got before this test's report.
        tryVerify(() => !SignedIn.handoffCandidateHeld(), 5000)
    }

    function cleanup() {
        frame = null
        NoticeController.clearSnackBars()
        SignedIn.stopPlayback()
    }

    function cleanupTestCase() {
        TestSupport.setThemeMode("light")
        // The screens tested after these offer nothing.
        verify(SignedIn.reportFromThisDevice("Jazz"))
    }

    // A new home screen, after the report it is to offer.
    function openHome() {
        const component = Qt.createComponent("qrc:/Halcyra/app/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        frame = createTemporaryObject(component, testCase, { width: 900, height: 700 })
        verify(frame !== null)
        tryCompare(frame.navigator, "busy", false)
    }

    function banner() {
        return findChild(frame.navigator.get(0), "handoffBanner")
    }

    function test_bannerOffersTheOtherComputersStation_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_bannerOffersTheOtherComputersStation(data) {
        TestSupport.setThemeMode(data.mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, data.mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
        verify(SignedIn.reportFromAnotherDevice("Lofi", "Living-room laptop with a long name", 725))
        openHome()
        tryCompare(banner(), "visible", true, 10000)
        const text = findChild(banner(), "handoffText")
        compare(text.text,
                "Continue \u201CHalcyra Lofi\u201D from 12:05 \u2014 last played on Living-room laptop with a long name")
        // The whole text shows, beside the buttons and inside the card.
        verify(!text.truncated)
        const dismiss = findChild(banner(), "handoffDismiss")
        verify(text.mapToItem(banner(), text.width, 0).x <= dismiss.mapToItem(banner(), 0, 0).x)
        verify(text.mapToItem(banner(), 0, text.height).y <= banner().height)
        waitForRendering(frame.contentItem)
        grabImage(frame.contentItem).save(TestSupport.screenshotPath("handoff_banner_" + data.tag))
    }

    function test_dismissHidesIt() {
        verify(SignedIn.reportFromAnotherDevice("Jazz", "Desk", 0))
        openHome()
        tryCompare(banner(), "visible", true, 10000)
        compare(findChild(banner(), "handoffText").text, "Continue \u201CHalcyra Jazz\u201D \u2014 last played on Desk")
        mouseClick(findChild(banner(), "handoffDismiss"))
        compare(banner().visible, false)
    }

    function test_continuePlaysItHere() {
        verify(SignedIn.reportFromAnotherDevice("Jazz", "Desk", 0))
        openHome()
        tryCompare(banner(), "visible", true, 10000)
        mouseClick(findChild(banner(), "handoffContinue"))
        compare(banner().visible, false)
        const bar = findChild(frame.navigator.get(0), "playerBarSlot")
        tryVerify(() => findChild(bar, "barTitle") !== null && findChild(bar, "barTitle").text === "Halcyra Jazz", 10000)
    }
}
