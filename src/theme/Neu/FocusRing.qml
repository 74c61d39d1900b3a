import QtQuick
import Halcyra

// The keyboard focus mark of every control: an ink ring just outside the control, on top of
// its accent outline, so it shows on accent, surface and muted backgrounds alike.
Rectangle {
    objectName: "focusRing"
    property real cornerRadius: Theme.radius
    anchors.fill: parent
    anchors.margins: -4
    radius: cornerRadius + 4
    color: "transparent"
    border.width: 2
    border.color: Theme.ink
    z: 10
}
