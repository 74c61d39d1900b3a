import QtQuick
import QtQuick.Templates as T
import Halcyra

// Outlined field: 2.5 px ink, 3 px when focused; the error colour while the input is not acceptable.
T.TextField {
    id: control
    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    padding: 10
    leftPadding: 14
    rightPadding: 14
    font.pixelSize: 16
    font.weight: Font.Medium
    color: Theme.ink
    selectionColor: Theme.accent
    selectedTextColor: Theme.onAccent
    placeholderTextColor: Theme.mutedText
    verticalAlignment: TextInput.AlignVCenter
    readonly property bool invalid: control.text.length > 0 && !control.acceptableInput

    Text {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        visible: !control.length && !control.preeditText
        elide: Text.ElideRight
        renderType: control.renderType
    }

    background: Rectangle {
        implicitWidth: 220
        implicitHeight: 46
        radius: Theme.radius
        color: Theme.surface
        border.width: control.activeFocus ? 3 : Theme.outlineWidth
        border.color: control.invalid ? Theme.error : Theme.ink
        opacity: control.enabled ? 1 : 0.5
        FocusRing { visible: control.activeFocus && control.focusReason !== Qt.MouseFocusReason }
    }
}
