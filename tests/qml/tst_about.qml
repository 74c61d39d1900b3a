import QtQuick
import QtTest
import Halcyra
import HalcyraTest

// The about screen inside the real frame: its card from the package information, and the
// way to the feedback screen.
TestCase {
    id: testCase
    name: "About"
    when: windowShown

    property var frame: null

    function init() {
        const component = Qt.createComponent("qrc:/Halcyra/app/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        frame = component.createObject(null, { width: 900, height: 640 })
        verify(frame !== null)
        frame.openRoute("/about")
        tryCompare(frame.navigator, "depth", 2)
        tryCompare(frame.navigator, "busy", false)
    }

    function cleanup() {
        frame.destroy()
        frame = null
    }

    function showTheme(mode) {
        TestSupport.setThemeMode(mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
    }

    function test_card_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_card(data) {
        showTheme(data.mode)
        const screen = frame.navigator.currentItem
        compare(screen.objectName, "AboutScreen")
        const card = findChild(screen, "aboutCard")
        tryCompare(card, "visible", true)
        verify(!findChild(screen, "aboutProgress").visible)
        compare(findChild(screen, "appName").text, "Halcyra Radio")
        compare(findChild(screen, "versionLine").text, "Version 1.0.0")
        compare(findChild(screen, "buildLine").text, "Build abc1234 \u00B7 2026-12-16")
        compare(findChild(screen, "description").text, "An audio player with a focus on internet radio.")
        // Nothing in the card is cut off: every line fits inside it.
        const lines = ["appName", "versionLine", "buildLine", "description", "sendFeedback"]
        for (const name of lines) {
            const item = findChild(screen, name)
            const box = item.mapToItem(card, 0, 0)
            verify(box.x >= 24 && box.x + item.width <= card.width - 24, name)
            verify(item.implicitWidth <= item.width + 0.5 || item.wrapMode !== undefined, name)
        }
        waitForRendering(frame.contentItem)
        grabImage(frame.contentItem).save(TestSupport.screenshotPath("about_" + data.mode))
    }

    function test_sendFeedbackOpensFeedback() {
        const screen = frame.navigator.currentItem
        mouseClick(findChild(screen, "sendFeedback"))
        tryCompare(frame.navigator, "depth", 3)
        compare(frame.navigator.currentItem.objectName, "FeedbackScreen")
        compare(frame.navigator.currentItem.title, "Send feedback")
    }

    function test_feedbackForm_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_feedbackForm(data) {
        showTheme(data.mode)
        frame.openRoute("/feedback")
        tryCompare(frame.navigator, "depth", 3)
        tryCompare(frame.navigator, "busy", false)
        const screen = frame.navigator.currentItem
        compare(findChild(screen, "feedbackIntro").text,
                "Found a bug or have an idea? Let us know — it goes straight to the developer.")
        const message = findChild(screen, "feedbackMessage")
        compare(message.placeholderText, "What works, what doesn't, what you'd like…")
        // A blank message is refused in place: the screen stays.
        mouseClick(findChild(screen, "feedbackSend"))
        tryCompare(NoticeController, "snackBarText", "Please enter a message.")
        compare(frame.navigator.depth, 3)
        message.text = "The jazz station stutters after an hour."
        compare(screen.form.message, message.text)
        compare(findChild(screen, "feedbackCounter").text, message.text.length + "/5000")
        findChild(screen, "feedbackContact").text = "listener@example.invalid"
        compare(screen.form.contact, "listener@example.invalid")
        waitForRendering(frame.contentItem)
        grabImage(frame.contentItem).save(TestSupport.screenshotPath("feedback_" + data.mode))
        NoticeController.clearSnackBars()
    }

    function cleanupTestCase() {
        TestSupport.setThemeMode("light")
    }
}
