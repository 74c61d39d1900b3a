pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The editor's trim panel: start, length and end, the trim bar on the waveform, the zoomed
// view of one end, the transport and the volume. Everything it shows comes from the editor.
NeuCard {
    id: root
    required property RecordingEditController editor
    implicitHeight: panel.implicitHeight + 32

    component Figure: ColumnLayout {
        id: figure
        property alias caption: captionLabel.text
        property alias value: valueLabel.text
        property bool tunable: false
        property bool emphasised: false
        signal tapped()
        Layout.fillWidth: true
        spacing: 2
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 4
            Label { id: captionLabel; font.pixelSize: 12; font.weight: Font.DemiBold; color: Theme.mutedText }
            RecordingSymbol { visible: figure.tunable; name: "tune"; color: Theme.mutedText; implicitWidth: 14; implicitHeight: 14 }
        }
        Label {
            id: valueLabel
            Layout.alignment: Qt.AlignHCenter
            font.pixelSize: figure.emphasised ? 22 : 18
            font.weight: figure.emphasised ? Font.ExtraBold : Font.Bold
            color: Theme.ink
            TapHandler { enabled: figure.tunable; onTapped: figure.tapped() }
        }
    }

    ColumnLayout {
        id: panel
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Figure {
                objectName: "trimStartFigure"
                caption: "Start"
                value: root.editor.startText
                tunable: true
                onTapped: root.editor.openFineTune(false)
            }
            Figure { objectName: "trimLengthFigure"; caption: "Length"; value: root.editor.lengthText; emphasised: true }
            Figure {
                objectName: "trimEndFigure"
                caption: "End"
                value: root.editor.endText
                tunable: true
                onTapped: root.editor.openFineTune(true)
            }
        }

        InterpolatedPlayhead {
            id: head
            Layout.fillWidth: true
            Layout.preferredHeight: trim.height
            positionMs: Math.round(root.editor.headPosition * 1000)
            playing: root.editor.playing
            TrimRangeBar {
                id: trim
                objectName: "trimBar"
                width: parent.width
                editor: root.editor
                position: root.editor.scrubPosition >= 0 ? root.editor.scrubPosition : head.seconds
            }
        }

        RowLayout {
            Layout.fillWidth: true
            TimeLabel { objectName: "trimPosition"; durationMs: Math.round(root.editor.headPosition * 1000) }
            Item { Layout.fillWidth: true }
            Label { objectName: "trimTotal"; text: root.editor.totalText; color: Theme.mutedText; font.pixelSize: 13 }
        }

        FineTuneBars {
            Layout.fillWidth: true
            visible: root.editor.fineTuneOpen
            editor: root.editor
            position: root.editor.scrubPosition >= 0 ? root.editor.scrubPosition : head.seconds
        }

        RowLayout {
            objectName: "trimTransport"
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            SkipButton {
                objectName: "trimSkipBack"
                seconds: root.editor.skipStep
                onClicked: root.editor.skip(-1)
            }
            PlayPauseButton {
                objectName: "trimPlayPause"
                raised: true
                size: 48
                playing: root.editor.playing
                loading: root.editor.loading
                onClicked: root.editor.togglePlay()
            }
            SkipButton {
                objectName: "trimSkipForward"
                seconds: root.editor.skipStep
                forward: true
                onClicked: root.editor.skip(1)
            }
            SpeedControl {
                objectName: "trimSpeed"
                speed: root.editor.speed
                onSpeedChosen: speed => root.editor.setSpeed(speed)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "trimMute"
                ToolTip.visible: hovered
                ToolTip.text: "Mute"
                Accessible.name: "Mute"
                contentItem: NeuIcon {
                    implicitWidth: 24
                    implicitHeight: 24
                    color: Theme.ink
                    name: root.editor.volume === 0 ? "volumeMuted" : root.editor.volume < 0.5 ? "volumeLow" : "volumeHigh"
                }
                onClicked: root.editor.toggleMute()
            }
            Slider {
                objectName: "trimVolume"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: root.editor.volume
                onMoved: root.editor.setVolume(value)
            }
        }
    }
}
