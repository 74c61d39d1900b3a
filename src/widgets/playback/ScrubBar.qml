import QtQuick
import QtQuick.Layouts
import Halcyra

// Position, a seekable track with the played part, and the duration, as the engine reports
// them. Seeking works only with a known duration; `seekRequested` carries whole milliseconds.
Item {
    id: root
    // The engine, by default; a gallery may set the values itself.
    property ScrubBarSource source: ScrubBarSource {}
    property var positionMs: root.source.positionMs
    property var durationMs: root.source.durationMs
    property bool playing: root.source.playing
    property real speed: root.source.speed
    signal seekRequested(int positionMs)
    onSeekRequested: (positionMs) => root.source.seek(positionMs)

    function keySeek(forward: bool) {
        const target = PlaybackRules.keyboardSeekMillis(timeline.played, root.durationMs, forward)
        if (target >= 0)
            root.seekRequested(target)
    }

    implicitWidth: 320
    implicitHeight: 40

    RowLayout {
        anchors.fill: parent
        spacing: 8
        TimeLabel {
            objectName: "positionLabel"
            durationMs: root.positionMs
        }
        InterpolatedPlayhead {
            id: playhead
            objectName: "scrubPlayhead"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The arrow keys seek 5 s; the ring shows where the keyboard is.
            activeFocusOnTab: true
            Keys.onLeftPressed: root.keySeek(false)
            Keys.onRightPressed: root.keySeek(true)

            Rectangle {
                objectName: "focusRing"
                visible: playhead.activeFocus
                anchors.fill: parent
                anchors.margins: -4
                radius: Theme.radius + 4
                color: "transparent"
                border.width: 2
                border.color: Theme.ink
            }
            positionMs: root.positionMs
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
