import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Halcyra

// A round icon button of the player: one symbol, an optional tooltip, hover and press
// overlays and the keyboard focus ring. Dimmed while disabled.
T.AbstractButton {
    id: root
    property string symbol
    property real symbolSize: 24
    property color color: Theme.ink
    property string tooltip

    implicitWidth: symbolSize + 16
    implicitHeight: symbolSize + 16
    focusPolicy: Qt.StrongFocus
    Accessible.name: tooltip
    ToolTip.visible: tooltip !== "" && (hovered || visualFocus)
    ToolTip.delay: 600
    ToolTip.text: tooltip

    contentItem: Item {
        NeuIcon {
            objectName: "symbol"
            anchors.centerIn: parent
            width: root.symbolSize
            height: root.symbolSize
            name: root.symbol
            color: root.color
            opacity: root.enabled ? 1 : 0.35
        }
    }

    background: Rectangle {
        radius: width / 2
        color: root.down ? Theme.pressOverlay : root.hovered ? Theme.hoverOverlay : "transparent"
        Rectangle {
            objectName: "focusRing"
            visible: root.visualFocus
            anchors.fill: parent
            anchors.margins: -2
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: root.color
        }
    }
}
