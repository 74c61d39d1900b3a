import QtQuick
import Halcyra

// A thin strip with an accent segment sweeping across it; it moves only while visible.
Rectangle {
    id: root
    implicitHeight: 2
    color: Theme.muted
    clip: true

    Rectangle {
        id: segment
        width: root.width / 3
        height: root.height
        color: Theme.ink
        NumberAnimation on x {
            running: root.visible
            from: -segment.width
            to: root.width
            duration: 1100
            loops: Animation.Infinite
        }
    }
}
