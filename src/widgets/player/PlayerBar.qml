import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The bar along the bottom while something is loaded: artwork, what plays, the output, play
// or pause, stop and the volume. A tap (or Enter) anywhere else opens the full-screen player.
FocusScope {
    id: root
    objectName: "playerBar"
    // A recording is being made (of any station).
    property bool recording: ActiveRecording.recording
    readonly property alias controller: player

    function openFullScreen() {
        player.openFullScreen()
    }

    visible: player.hasItem
    implicitWidth: 640
    implicitHeight: visible ? row.implicitHeight + 16 + Theme.outlineWidth : 0
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: player.title
    Keys.onReturnPressed: root.openFullScreen()
    Keys.onEnterPressed: root.openFullScreen()

    PlayerController { id: player }

    // A hard ink shadow above the bar's top line, as the style's cards cast.
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.top }
        height: Theme.shadowOffset
        color: Theme.ink
    }
    Rectangle {
        objectName: "barBackground"
        anchors.fill: parent
        color: Theme.accent
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: Theme.outlineWidth
            color: Theme.ink
        }
    }
    MouseArea {
        objectName: "openArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.openFullScreen()
    }
    Rectangle {
        objectName: "focusRing"
        visible: root.activeFocus
        anchors.fill: parent
        anchors.margins: 3
        anchors.topMargin: Theme.outlineWidth + 3
        radius: Theme.radius
        color: "transparent"
        border.width: 2
        border.color: Theme.onAccent
    }

    RowLayout {
        id: row
        anchors {
            left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
            leftMargin: 12; rightMargin: 12; verticalCenterOffset: Theme.outlineWidth / 2
        }
        spacing: 8

        PlayerArtwork {
            objectName: "barArtwork"
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            kind: player.artwork
            source: player.artworkUrl
            fallbackColor: Theme.onAccent
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 4
            spacing: 0
            Label {
                objectName: "barTitle"
                Layout.fillWidth: true
                text: player.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.onAccent
            }
            Label {
                objectName: "barSubtitle"
                Layout.fillWidth: true
                text: player.subtitle
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.onAccent
            }
        }
        Rectangle {
            objectName: "recordingBadge"
            visible: root.recording
            Layout.preferredWidth: badgeText.implicitWidth + 10
            Layout.preferredHeight: badgeText.implicitHeight + 4
            radius: 4
            color: "#FFCDD2"
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: player.recordingBadge
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.ExtraBold
                color: "black"
            }
        }
        PlayerIconButton {
            id: outputButton
            objectName: "outputButton"
            symbol: player.barOutputSymbol
            tooltip: player.outputName
            color: Theme.onAccent
            onClicked: picker.open()
        }
        PlayPauseButton {
            objectName: "barPlayPause"
            size: 24
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            playing: player.playing
            loading: player.loading
            color: Theme.onAccent
            onClicked: player.togglePlayPause()
        }
        PlayerIconButton {
            objectName: "barStop"
            symbol: "stop"
            color: Theme.onAccent
            Accessible.name: player.stopText
            onClicked: player.stop()
        }
        SleepTimerButton {
            objectName: "barSleepTimer"
            color: Theme.onAccent
        }
        NeuIcon {
            objectName: "barVolumeSymbol"
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            name: player.volumeSymbol
            color: Theme.onAccent
        }
        Slider {
            objectName: "barVolume"
            Layout.preferredWidth: 100
            from: 0
            to: 1
            value: player.volume
            outlineColor: Theme.onAccent
            inactiveTrackColor: "white"
            Accessible.name: player.muteTooltip
            onMoved: player.setVolume(value)
        }
    }

    SpeakerPicker { id: picker }
}
