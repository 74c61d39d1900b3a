import QtQuick
import Halcyra

// Runs the playhead on smoothly between the engine's position reports. Its children read
// `seconds` (null without a position); a frame ticker runs only while playing and visible,
// so a paused or hidden playhead costs nothing.
Item {
    id: root
    property var positionMs: null
    property bool playing: false
    property real speed: 1
    readonly property var seconds: clock.seconds
    readonly property bool ticking: ticker.running

    PlayheadClock {
        id: clock
        positionMs: root.positionMs
        playing: root.playing
        speed: root.speed
    }
    FrameAnimation {
        id: ticker
        running: clock.ticking && root.visible
        onTriggered: clock.frame(ticker.elapsedTime)
    }
}
