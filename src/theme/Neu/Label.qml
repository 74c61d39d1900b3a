import QtQuick
import QtQuick.Templates as T
import Halcyra

// Ink text in both looks; labels on the accent set their own black.
T.Label {
    color: Theme.ink
    linkColor: Theme.ink
    font.weight: Font.Medium
}
