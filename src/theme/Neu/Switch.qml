import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Halcyra

// Track positive when on, else surface, with a 2.5 px ink outline; the thumb is surface.
T.Switch {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 6
    spacing: 10
    font.pixelSize: 16

    indicator: Rectangle {
        implicitWidth: 52
        implicitHeight: 30
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? Theme.positive : Theme.surface
        border.width: Theme.outlineWidth
        border.color: Theme.ink
        opacity: control.enabled ? 1 : 0.5

        Rectangle {
            readonly property real travel: parent.width - width - 8
            x: 4 + Math.max(0, Math.min(1, control.visualPosition)) * travel
            y: (parent.height - height) / 2
            width: 22
            height: 22
            radius: 11
            color: Theme.surface
            border.width: Theme.outlineWidth
            border.color: Theme.ink
        }
        FocusRing { visible: control.visualFocus; cornerRadius: parent.radius }
    }

    contentItem: CheckLabel {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: Theme.ink
    }
}
