import QtQuick
import QtQuick.Layouts
import Halcyra

// Previous and next station, 30 s back and forward while the stream can be rewound, and play
// or pause; centred in the room the record button leaves.
Item {
    id: root
    required property NowPlayingController station
    required property PlayerController player
    // The recorder's button goes here.
    property alias recordButtonSlot: recordSlot

    implicitHeight: 56

    RowLayout {
        anchors.verticalCenter: parent.verticalCenter
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: -recordSlot.width / 2
        spacing: 12

        PlayerIconButton {
            objectName: "previousStation"
            symbol: "skipPrevious"
            symbolSize: 32
            tooltip: root.station.previousTooltip
            enabled: root.station.canSkip
            onClicked: root.station.previous()
        }
        SkipButton {
            objectName: "back30"
            visible: root.station.rewindable
            enabled: root.station.rewindableNow
            opacity: enabled ? 1 : 0.35
            seconds: root.station.nudgeSeconds
            forward: false
            onClicked: root.station.nudgeBack()
        }
        PlayPauseButton {
            objectName: "playPause"
            size: 40
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            playing: root.player.playing
            loading: root.player.loading
            onClicked: root.player.togglePlayPause()
        }
        SkipButton {
            objectName: "forward30"
            visible: root.station.rewindable
            enabled: root.station.rewindableNow
            opacity: enabled ? 1 : 0.35
            seconds: root.station.nudgeSeconds
            forward: true
            onClicked: root.station.nudgeForward()
        }
        PlayerIconButton {
            objectName: "nextStation"
            symbol: "skipNext"
            symbolSize: 32
            tooltip: root.station.nextTooltip
            enabled: root.station.canSkip
            onClicked: root.station.next()
        }
    }

    Item {
        id: recordSlot
        objectName: "recordButtonSlot"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
        RecordButton {}
    }
}
