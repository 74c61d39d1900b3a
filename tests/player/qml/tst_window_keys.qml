import QtQuick
import QtQuick.Controls
import QtTest
import Halcyra
import HalcyraTest

// The app's own window: space plays and pauses unless a text field or a button takes it,
// and Escape closes the full-screen player.
TestCase {
    id: testCase
    name: "WindowKeys"
    when: windowShown

    property var frame: null

    function init() {
        PlayerTest.reset()
        const component = Qt.createComponent("qrc:/Halcyra/app/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        frame = component.createObject(null)
        verify(frame !== null)
        tryCompare(frame.navigator, "depth", 1)
        PlayerTest.playStation({ uuid: "jazz", name: "Radio Swiss Jazz" })
        tryCompare(PlayerTest, "status", 2)
    }

    function cleanup() {
        frame.destroy()
        frame = null
    }

    function lastCall() {
        return PlayerTest.playerCalls[PlayerTest.playerCalls.length - 1]
    }

    function test_spaceTogglesPlayback() {
        PlayerTest.keyClick(frame, Qt.Key_Space)
        compare(lastCall(), "pause")
        PlayerTest.keyClick(frame, Qt.Key_Space, Qt.ControlModifier)
        compare(lastCall(), "pause")
    }

    function test_spaceInATextFieldTypes() {
        const field = Qt.createQmlObject('import QtQuick.Controls; TextField {}', frame.navigator.currentItem)
        field.forceActiveFocus()
        PlayerTest.keyClick(frame, Qt.Key_Space)
        compare(field.text, " ")
        verify(lastCall() !== "pause")
        field.destroy()
    }

    function test_escapeClosesTheFullScreenPlayer() {
        PlayerTest.keyClick(frame, Qt.Key_Escape) // nothing to close
        compare(frame.navigator.depth, 1)
        frame.openRoute("/now-playing")
        tryCompare(frame.navigator, "depth", 2)
        tryCompare(frame.navigator, "busy", false)
        compare(frame.navigator.currentItem.objectName, "NowPlayingScreen")
        PlayerTest.keyClick(frame, Qt.Key_Escape)
        tryCompare(frame.navigator, "depth", 1)
        // Playback goes on: Escape only closes the screen.
        compare(PlayerTest.status, 2)
        // Escape on another screen leaves it open.
        frame.openRoute("/about")
        tryCompare(frame.navigator, "depth", 2)
        PlayerTest.keyClick(frame, Qt.Key_Escape)
        compare(frame.navigator.depth, 2)
    }

    function test_spaceOnTheNowPlayingScreen() {
        frame.openRoute("/now-playing")
        tryCompare(frame.navigator, "busy", false)
        PlayerTest.keyClick(frame, Qt.Key_Space)
        compare(lastCall(), "pause")
    }
}
