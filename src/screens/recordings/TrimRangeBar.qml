import QtQuick
import Halcyra

// The selection on the whole recording: faded outside, full inside, the playhead and the two
// handles; dragging a handle moves that end, dragging the playhead scrubs.
PlaybackTimeline {
    id: root
    required property RecordingEditController editor
    // The playhead time shown (seconds), or null.
    property var position: null

    height: editor.peaks.length > 0 ? 92 : 68
    viewStart: 0
    viewEnd: editor.viewEnd
    showRuler: true
    peaks: editor.peaks
    peaksStart: 0
    peaksEnd: editor.total
    inkColor: Theme.ink
    windowStart: editor.fineTuneOpen ? editor.fineWindowStart : undefined
    windowEnd: editor.fineTuneOpen ? editor.fineWindowEnd : undefined
    regions: editor.trimRegions
    markers: editor.trimMarkers
    activeFocusOnTab: true
    Accessible.name: "Trim range"

    onPositionChanged: editor.shownPosition = position
    Component.onCompleted: {
        editor.ink = Theme.ink
        editor.shownPosition = position
    }
    Connections {
        target: Theme
        function onColorsChanged() { root.editor.ink = Theme.ink }
    }
    onMarkerDragged: (index, time) => editor.dragTrimMarker(index, time, false)
    onMarkerDragEnded: (index, time) => editor.dragTrimMarker(index, time, true)
}
