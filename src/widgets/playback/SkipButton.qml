import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Halcyra

// Skips back or forward by `seconds`: a circular arrow (mirrored when forward) with the
// number across it, and a tooltip such as "Back 30s".
T.AbstractButton {
    id: root
    property int seconds: 30
    property bool forward: false
    readonly property string tooltipText: PlaybackRules.skipTooltip(root.seconds, root.forward)
    readonly property bool readySymbol: PlaybackRules.skipHasReadySymbol(root.seconds)

    implicitWidth: 32
    implicitHeight: 32
    focusPolicy: Qt.StrongFocus
    Accessible.name: tooltipText
    ToolTip.visible: hovered || visualFocus
    ToolTip.delay: 600
    ToolTip.text: tooltipText

    contentItem: Item {
        NeuIcon {
            anchors.fill: parent
            name: root.forward ? "forward" : "replay"
            color: Theme.ink
        }
        Text {
            objectName: "number"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: root.readySymbol ? 1.5 : 1
            text: root.seconds
            font.family: Theme.fontFamily
            font.pixelSize: root.readySymbol ? 9 : 10.24
            font.weight: Font.Bold
            lineHeight: 1.0
            color: Theme.ink
        }
    }

    background: Rectangle {
        radius: 16
        color: root.down ? Theme.pressOverlay : root.hovered ? Theme.hoverOverlay : "transparent"
        border.width: root.visualFocus ? 2 : 0
        border.color: Theme.ink
    }
}
