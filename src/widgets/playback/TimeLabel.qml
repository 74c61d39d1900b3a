import QtQuick
import QtQuick.Controls
import Halcyra

// A time as text: "--:--" without a duration (null), tenths when asked.
Label {
    id: root
    property var durationMs: null
    property bool tenths: false
    text: PlaybackRules.timeLabel(root.durationMs, root.tenths)
    font.pixelSize: 14
    font.weight: Font.Medium
    color: Theme.ink
}
