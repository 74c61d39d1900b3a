import QtQuick
import QtQuick.Templates as T
import Halcyra

// The round accent button with a plus that floats over a list.
T.AbstractButton {
    id: root
    implicitWidth: 56
    implicitHeight: 56
    focusPolicy: Qt.StrongFocus

    contentItem: Item { }
    background: Item {
        Rectangle {
            x: Theme.shadowOffset
            y: Theme.shadowOffset
            width: parent.width
            height: parent.height
            radius: width / 2
            color: Theme.ink
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: root.down ? Qt.darker(Theme.accent, 1.1) : Theme.accent
            border.width: Theme.outlineWidth
            border.color: Theme.ink
            NeuIcon { anchors.centerIn: parent; width: 26; height: 26; name: "add"; color: Theme.onAccent }
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -5
            radius: width / 2
            visible: root.visualFocus
            color: "transparent"
            border.width: 2
            border.color: Theme.ink
        }
    }
}
