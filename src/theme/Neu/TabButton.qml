import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Halcyra

// 14 px labels, weight 800 selected and 500 otherwise; the selected tab wears the connected
// indicator, 2.5 px taller than the tab so that it covers the strip's line beneath it.
T.TabButton {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 10
    horizontalPadding: 18
    spacing: 6
    font.pixelSize: 14
    font.weight: control.checked ? Font.ExtraBold : Font.Medium
    icon.width: 20
    icon.height: 20
    icon.color: Theme.ink

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: Theme.ink
    }

    background: Item {
        implicitHeight: 42
        ConnectedTabIndicator {
            objectName: "tabIndicator"
            visible: control.checked
            width: parent.width
            height: parent.height + Theme.outlineWidth
            fillColor: Theme.surface
            outlineColor: Theme.ink
            outlineWidth: Theme.outlineWidth
            cornerRadius: 12
        }
        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: Theme.outlineWidth
            radius: 12
            color: control.down ? Theme.pressOverlay : control.hovered ? Theme.hoverOverlay : "transparent"
        }
        FocusRing { visible: control.visualFocus; anchors.margins: 2; cornerRadius: 10 }
    }
}
