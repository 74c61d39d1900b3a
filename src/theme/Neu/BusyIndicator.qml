import QtQuick
import QtQuick.Templates as T
import Halcyra

// An open ink ring that turns only while running and on screen: a hidden spinner costs nothing.
T.BusyIndicator {
    id: control
    property real lineWidth: 3
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    padding: 2

    contentItem: SpinnerArc {
        implicitWidth: 40
        implicitHeight: 40
        color: Theme.ink
        lineWidth: control.lineWidth
        opacity: control.running ? 1 : 0
        NumberAnimation on angle {
            running: control.running && control.visible && control.opacity > 0
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
