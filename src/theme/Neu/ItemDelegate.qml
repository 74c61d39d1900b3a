import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Halcyra

// List rows: title 16 px weight 600, ink; hover and press overlays.
T.ItemDelegate {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 12
    horizontalPadding: 16
    spacing: 12
    font.pixelSize: 16
    font.weight: Font.DemiBold
    icon.width: 24
    icon.height: 24
    icon.color: Theme.ink

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        alignment: control.display === IconLabel.IconOnly || control.display === IconLabel.TextUnderIcon ? Qt.AlignCenter : Qt.AlignLeft
        icon: control.icon
        text: control.text
        font: control.font
        color: Theme.ink
    }

    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 48
        color: control.down ? Theme.pressOverlay
             : control.highlighted || control.hovered ? Theme.hoverOverlay : "transparent"
        FocusRing { visible: control.visualFocus; anchors.margins: 2; cornerRadius: 2 }
    }
}
