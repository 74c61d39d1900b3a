import QtQuick
import QtQuick.Layouts
import Halcyra

// Position, a seekable track with the played part, and the duration. Seeking works only
// with a known duration; `seekRequested` carries whole milliseconds for the engine.
Item {
    id: root
    property var positionMs: null
    property var durationMs: null
    property bool playing: false
    property real speed: 1
    signal seekRequested(int positionMs)

    implicitWidth: 320
    implicitHeight: 40

    RowLayout {
        anchors.fill: parent
        spacing: 8
        TimeLabel {
            objectName: "positionLabel"
            durationMs: root.positionMs === null ? 0 : root.positionMs
        }
        InterpolatedPlayhead {
            id: playhead
            Layout.fillWidth: true
            Layout.fillHeight: true
            positionMs: root.positionMs === null ? 0 : root.positionMs
            playing: root.playing
            speed: root.speed

            PlaybackTimeline {
                id: timeline
                objectName: "scrubTimeline"
                readonly property real played: PlaybackRules.scrubPlayed(playhead.seconds, root.durationMs)
                anchors.fill: parent
                viewStart: 0
                viewEnd: PlaybackRules.scrubEnd(root.durationMs)
                trackThickness: 6
                handleSize: 18
                inkColor: Theme.ink
                seekEnabled: PlaybackRules.scrubCanSeek(root.durationMs)
                regions: [{ start: 0, end: timeline.played, color: Theme.accent }]
                markers: [{ time: timeline.played, style: PlaybackTimeline.Handle, color: Theme.accent, draggable: false }]
                onSeekRequested: (time) => root.seekRequested(PlaybackRules.seekMillis(time))
            }
        }
        TimeLabel {
            objectName: "durationLabel"
            durationMs: root.durationMs
        }
    }
}
