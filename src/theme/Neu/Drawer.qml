import QtQuick
import QtQuick.Templates as T
import Halcyra

// Side panels and bottom sheets: surface, with a 2.5 px ink line on the edge that faces the page.
T.Drawer {
    id: control
    parent: T.Overlay.overlay
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    topPadding: control.edge === Qt.BottomEdge ? 16 : 0
    leftPadding: 0
    rightPadding: 0
    bottomPadding: 0
    enter: Transition { SmoothedAnimation { velocity: 5 } }
    exit: Transition { SmoothedAnimation { velocity: 5 } }

    background: Rectangle {
        color: Theme.surface
        Rectangle {
            readonly property bool horizontal: control.edge === Qt.LeftEdge || control.edge === Qt.RightEdge
            width: horizontal ? Theme.outlineWidth : parent.width
            height: horizontal ? parent.height : Theme.outlineWidth
            x: control.edge === Qt.LeftEdge ? parent.width - width : 0
            y: control.edge === Qt.TopEdge ? parent.height - height : 0
            color: Theme.ink
        }
    }

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }
    T.Overlay.modeless: Rectangle { color: "transparent" }
}
