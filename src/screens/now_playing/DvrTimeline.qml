import QtQuick
import Halcyra

// The live rewind bar: the last ten minutes with live at the right end, the reachable part
// in the accent colour and a handle where the listener is. Grey and still while the window
// is too short to rewind; absent when the stream cannot be rewound.
Item {
    id: root
    objectName: "dvrTimeline"
    readonly property alias model: dvr

    visible: dvr.visible
    implicitWidth: 320
    implicitHeight: visible ? 40 : 0

    DvrTimelineModel {
        id: dvr
        accentColor: Theme.accent
        mutedColor: Theme.mutedText
    }

    PlaybackTimeline {
        id: timeline
        objectName: "dvrBar"
        anchors.fill: parent
        viewStart: 0
        viewEnd: dvr.scaleEnd
        trackThickness: 6
        handleSize: 18
        showRuler: false
        inkColor: Theme.ink
        seekEnabled: dvr.seekEnabled
        // Arrows step 5 s, Page keys a tenth of the bar, End goes live; a ring shows the focus.
        activeFocusOnTab: dvr.seekEnabled
        regions: dvr.regions
        markers: dvr.markers
        onSeekRequested: (time) => dvr.seekTo(time)
    }
}
