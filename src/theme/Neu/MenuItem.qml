import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Halcyra

T.MenuItem {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 8
    horizontalPadding: 12
    spacing: 8
    font.pixelSize: 15
    font.weight: Font.Bold
    icon.width: 18
    icon.height: 18
    icon.color: Theme.ink

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        alignment: Qt.AlignLeft
        icon: control.icon
        text: control.text
        font: control.font
        color: Theme.ink
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 48
        radius: 4
        color: control.down ? Theme.pressOverlay : control.highlighted ? Theme.hoverOverlay : "transparent"
        FocusRing { visible: control.visualFocus; anchors.margins: 1; cornerRadius: 3 }
    }
}
