import QtQuick
import QtQuick.Templates as T
import Halcyra

// Ink text by default; the accent top bar turns its window text black through its palette.
T.Label {
    color: palette.windowText
    linkColor: palette.windowText
    font.weight: Font.Medium
}
