import QtQuick
import QtQuick.Controls
import Halcyra

// A sheet that slides up from the bottom: surface with a 2.5 px ink line along its top
// (drawn by the style's drawer) and a grip to show that it can be pulled down.
Drawer {
    id: root
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: Math.min(implicitHeight, parent ? parent.height * 0.9 : implicitHeight)
    default property alias content: column.data

    Column {
        id: column
        width: parent ? parent.width : 0
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 5
            radius: 2.5
            color: Theme.ink
            opacity: 0.5
        }
    }
}
