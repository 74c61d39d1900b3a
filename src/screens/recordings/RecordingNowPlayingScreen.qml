pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The full-screen player of a recording: artwork, texts, the scrub bar and the transport with
// skipping among the recordings of its list. It closes when playback leaves recordings.
ScreenScaffold {
    id: root
    objectName: "RecordingNowPlayingScreen"
    readonly property bool fullScreenPlayer: true
    property alias player: player
    title: "Now Playing"

    RecordingNowPlayingController {
        id: player
        onCloseRequested: Qt.callLater(root.closeIfShown)
    }
    function closeIfShown() {
        if (!player.hasRecording && root.StackView.view && root.StackView.view.currentItem === root)
            root.StackView.view.pop()
    }
    Component.onCompleted: {
        if (!player.hasRecording)
            Qt.callLater(root.closeIfShown)
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        visible: player.hasRecording
        spacing: 14

        NeuCard {
            objectName: "recordingArtwork"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 176
            Layout.preferredHeight: 176
            NeuIcon { anchors.centerIn: parent; width: 80; height: 80; name: "musicNote"; color: Theme.ink }
        }
        Label {
            objectName: "recordingPlayerTitle"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: player.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 24
            font.weight: Font.ExtraBold
            color: Theme.ink
        }
        Label {
            objectName: "recordingPlayerSubtitle"
            Layout.fillWidth: true
            visible: text.length > 0
            text: player.subtitle
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.mutedText
        }
        Label {
            objectName: "recordingPlayerDetail"
            Layout.fillWidth: true
            text: player.detailLine
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font.pixelSize: 13
            color: Theme.mutedText
        }
        ScrubBar {
            objectName: "recordingScrub"
            Layout.fillWidth: true
            Layout.topMargin: 8
            positionMs: player.positionMs >= 0 ? player.positionMs : null
            durationMs: player.durationMs > 0 ? player.durationMs : null
            playing: player.playing
            speed: player.speed
            onSeekRequested: positionMs => player.seek(positionMs)
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 16
            ToolButton {
                objectName: "previousRecording"
                enabled: player.canSkip
                ToolTip.visible: hovered
                ToolTip.text: player.previousTooltip
                Accessible.name: player.previousTooltip
                contentItem: NeuIcon { name: "skipPrevious"; color: Theme.ink; implicitWidth: 28; implicitHeight: 28 }
                onClicked: player.previous()
            }
            PlayPauseButton {
                objectName: "recordingPlayPause"
                raised: true
                size: 64
                playing: player.playing
                loading: player.loading
                onClicked: player.togglePlayPause()
            }
            ToolButton {
                objectName: "nextRecording"
                enabled: player.canSkip
                ToolTip.visible: hovered
                ToolTip.text: player.nextTooltip
                Accessible.name: player.nextTooltip
                contentItem: NeuIcon { name: "skipNext"; color: Theme.ink; implicitWidth: 28; implicitHeight: 28 }
                onClicked: player.next()
            }
            SpeedControl {
                objectName: "recordingSpeed"
                speed: player.speed
                speakerActive: player.speakerActive
                onSpeedChosen: speed => player.setSpeed(speed)
            }
        }
    }
}
