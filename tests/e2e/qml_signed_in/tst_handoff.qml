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
        const component = Qt.createComponent("qrc:/Halcyra/app/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        frame = createTemporaryObject(component, testCase, { width: 900, height: 700 })
        verify(frame !== null)
        tryCompare(frame.navigator, "busy", false)
    }

    function cleanup() {
        frame = null
        NoticeController.clearSnackBars()
        SignedIn.stopPlayback()
    }

    function cleanupTestCase() {
        TestSupport.setThemeMode("light")
    }

    function banner() {
        return findChild(frame.navigator.get(0), "handoffBanner")
    }

    function test_bannerOffersTheOtherComputersStation_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_bannerOffersTheOtherComputersStation(data) {
        verify(SignedIn.reportFromAnotherDevice("Lofi", "Living-room laptop with a long name", 725))
        // A new home screen asks afresh.
        init()
        TestSupport.setThemeMode(data.mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, data.mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
        tryCompare(banner(), "visible", true, 10000)
        compare(findChild(banner(), "handoffText").text,
                "Continue \u201CHalcyra Lofi\u201D from 12:05 \u2014 last played on Living-room laptop with a long name")
        waitForRendering(frame.contentItem)
        grabImage(frame.contentItem).save(TestSupport.screenshotPath("handoff_banner_" + data.tag))
    }

    function test_dismissHidesIt() {
        verify(SignedIn.reportFromAnotherDevice("Jazz", "Desk", 0))
        init()
        tryCompare(banner(), "visible", true, 10000)
        mouseClick(findChild(banner(), "handoffDismiss"))
        compare(banner().visible, false)
    }

    function test_continuePlaysItHere() {
        verify(SignedIn.reportFromAnotherDevice("Jazz", "Desk", 0))
        init()
        tryCompare(banner(), "visible", true, 10000)
        mouseClick(findChild(banner(), "handoffContinue"))
        compare(banner().visible, false)
        const bar = findChild(frame.navigator.get(0), "playerBarSlot")
        tryVerify(() => findChild(bar, "barTitle") !== null && findChild(bar, "barTitle").text === "Halcyra Jazz", 10000)
    }
}
