import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Halcyra

// Icon buttons in ink (black on the accent top bar, where `onAccent` is set by the bar).
T.ToolButton {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    spacing: 6
    font.pixelSize: 16
    font.weight: Font.Bold
    icon.width: 24
    icon.height: 24
    icon.color: palette.buttonText

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.palette.buttonText
        opacity: control.enabled ? 1 : 0.5
    }

    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: Theme.radius
        color: control.down ? Theme.pressOverlay : control.hovered ? Theme.hoverOverlay : "transparent"
        FocusRing { visible: control.visualFocus; anchors.margins: -2 }
    }
}
