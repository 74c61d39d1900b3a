import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Halcyra

// One destination of the navigation bar: an icon on an accent pill when selected, and a
// 12 px label (weight 800 selected, 600 otherwise).
T.AbstractButton {
    id: root
    property string iconName
    property bool selected: false
    implicitWidth: 88
    implicitHeight: 64
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.PageTab

    contentItem: Column {
        spacing: 4
        Rectangle {
            objectName: "indicator"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 30
            radius: 8
            color: root.selected ? Theme.accent : root.down ? Theme.pressOverlay : root.hovered ? Theme.hoverOverlay : "transparent"
            border.width: root.selected ? Theme.outlineWidth : 0
            border.color: Theme.ink
            NeuIcon {
                anchors.centerIn: parent
                width: 22
                height: 22
                name: root.iconName
                color: root.selected ? Theme.onAccent : Theme.ink
            }
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.text
            font.pixelSize: 12
            font.weight: root.selected ? Font.ExtraBold : Font.DemiBold
            color: Theme.ink
        }
    }
    background: Rectangle {
        color: "transparent"
        radius: Theme.radius
        border.width: root.visualFocus ? 2 : 0
        border.color: Theme.ink
    }
}
