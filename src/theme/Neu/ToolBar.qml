import QtQuick
import QtQuick.Templates as T
import Halcyra

// The top bar: accent, black text and icons, a 2.5 px ink line along its bottom.
T.ToolBar {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    bottomPadding: Theme.outlineWidth
    palette.windowText: Theme.onAccent
    palette.buttonText: Theme.onAccent

    background: Rectangle {
        implicitHeight: 56
        color: Theme.accent
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: Theme.outlineWidth
            color: Theme.ink
        }
    }
}
