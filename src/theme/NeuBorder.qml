import QtQuick
import Halcyra

// An outline of 2.5 px in ink on all sides, over whatever it is placed on.
Rectangle {
    color: "transparent"
    border.width: Theme.outlineWidth
    border.color: Theme.ink
}
