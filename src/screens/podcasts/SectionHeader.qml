import QtQuick
import QtQuick.Controls
import Halcyra

// A small heading between the parts of a podcast list ("Subscribed", "Browse", "Discover").
Label {
    leftPadding: 16
    rightPadding: 16
    topPadding: 16
    bottomPadding: 6
    elide: Text.ElideRight
    font.pixelSize: 13
    font.weight: Font.ExtraBold
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.6
    color: Theme.mutedText
}
