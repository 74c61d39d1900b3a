import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Halcyra

// Filled buttons are accent with black text; flat ones are text buttons in ink. Both carry
// the ink outline only when filled; no elevation.
T.Button {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 8
    horizontalPadding: 18
    spacing: 8
    font.pixelSize: 16
    font.weight: Font.Bold
    icon.width: 20
    icon.height: 20
    readonly property color foreground: control.flat ? Theme.ink : Theme.onAccent
    icon.color: foreground

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.foreground
        opacity: control.enabled ? 1 : 0.5
    }

    background: Rectangle {
        implicitWidth: 88
        implicitHeight: 44
        radius: Theme.radius
        color: control.flat ? "transparent" : (control.checked || control.highlighted ? Theme.positive : Theme.accent)
        border.width: control.flat ? 0 : Theme.outlineWidth
        border.color: Theme.ink
        opacity: control.enabled ? 1 : 0.5
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.down ? Theme.pressOverlay : control.hovered ? Theme.hoverOverlay : "transparent"
        }
        FocusRing { visible: control.visualFocus }
    }
}
