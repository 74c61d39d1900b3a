import QtQuick
import QtQuick.Templates as T
import Halcyra

// Outlined like the text field, with a minus and a plus button at its ends.
T.SpinBox {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentItem.implicitWidth + up.implicitIndicatorWidth + down.implicitIndicatorWidth)
    implicitHeight: Math.max(implicitContentHeight + topPadding + bottomPadding,
                             implicitBackgroundHeight, up.implicitIndicatorHeight, down.implicitIndicatorHeight)
    leftPadding: down.indicator ? down.indicator.width : 0
    rightPadding: up.indicator ? up.indicator.width : 0
    font.pixelSize: 18
    font.weight: Font.Bold
    editable: true

    validator: IntValidator {
        bottom: Math.min(control.from, control.to)
        top: Math.max(control.from, control.to)
    }

    contentItem: TextInput {
        z: 2
        text: control.displayText
        font: control.font
        color: Theme.ink
        selectionColor: Theme.accent
        selectedTextColor: Theme.onAccent
        horizontalAlignment: Qt.AlignHCenter
        verticalAlignment: Qt.AlignVCenter
        readOnly: !control.editable
        validator: control.validator
        inputMethodHints: control.inputMethodHints
        clip: true
    }

    down.indicator: Rectangle {
        x: control.mirrored ? parent.width - width : 0
        height: parent.height
        implicitWidth: 40
        implicitHeight: 46
        radius: Theme.radius
        color: control.down.pressed ? Theme.pressOverlay : control.down.hovered ? Theme.hoverOverlay : "transparent"
        opacity: control.value > Math.min(control.from, control.to) ? 1 : 0.35
        Rectangle {
            anchors.centerIn: parent
            width: 14
            height: 2.5
            radius: 1
            color: Theme.ink
        }
    }

    up.indicator: Rectangle {
        x: control.mirrored ? 0 : parent.width - width
        height: parent.height
        implicitWidth: 40
        implicitHeight: 46
        radius: Theme.radius
        color: control.up.pressed ? Theme.pressOverlay : control.up.hovered ? Theme.hoverOverlay : "transparent"
        opacity: control.value < Math.max(control.from, control.to) ? 1 : 0.35
        NeuIcon { anchors.centerIn: parent; width: 18; height: 18; name: "add"; color: Theme.ink }
    }

    background: Rectangle {
        implicitWidth: 132
        implicitHeight: 46
        radius: Theme.radius
        color: Theme.surface
        border.width: control.activeFocus ? 3 : Theme.outlineWidth
        border.color: Theme.ink
        opacity: control.enabled ? 1 : 0.5
        FocusRing { visible: control.activeFocus && control.focusReason !== Qt.MouseFocusReason }
    }
}
