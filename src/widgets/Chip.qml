import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Halcyra

// A small tag: positive background, ink outline, label 14 px weight 600.
T.AbstractButton {
    id: root
    implicitWidth: label.implicitWidth + 24
    implicitHeight: 32
    focusPolicy: Qt.StrongFocus
    contentItem: Label {
        id: label
        text: root.text
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.onAccent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: Theme.radius
        color: root.checked ? Theme.accent : Theme.positive
        border.width: Theme.outlineWidth
        border.color: Theme.ink
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.down ? Theme.pressOverlay : root.hovered ? Theme.hoverOverlay : "transparent"
        }
        Rectangle {
            visible: root.visualFocus
            anchors.fill: parent
            anchors.margins: -4
            radius: Theme.radius + 4
            color: "transparent"
            border.width: 2
            border.color: Theme.ink
        }
    }
}
