import QtQuick
import Halcyra

// The style's card: a 2.5 px ink outline, rounded corners and one hard, unblurred ink shadow
// moved right and down by `offset`. Content goes inside, over the card.
Item {
    id: root
    property color color: Theme.surface
    property real radius: Theme.radius
    property real offset: Theme.shadowOffset
    default property alias content: body.data

    Rectangle {
        objectName: "shadow"
        x: root.offset
        y: root.offset
        width: root.width
        height: root.height
        radius: root.radius
        color: Theme.ink
        visible: root.offset !== 0
    }
    Rectangle {
        objectName: "face"
        anchors.fill: parent
        radius: root.radius
        color: root.color
        border.width: Theme.outlineWidth
        border.color: Theme.ink
    }
    Item {
        id: body
        anchors.fill: parent
    }
}
