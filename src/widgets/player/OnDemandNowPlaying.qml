import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The full-screen player of an episode or a recording: artwork, title and subtitle above,
// the scrub bar, the transport row with the speed, and the volume row below. The screens that
// use it give the texts and the artwork, and close themselves when their item goes.
Page {
    id: root
    // The window closes this page on Escape.
    readonly property bool fullScreenPlayer: true
    property alias artwork: artworkSlot.data
    property string itemTitle
    property int titleLines: 3
    property string subtitle
    property string previousTooltip
    property string nextTooltip
    signal closeRequested()

    title: "Now Playing"
    background: Rectangle { color: Theme.surface }

    PlayerController { id: playback }
    OnDemandTransport { id: transport }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Back"
                contentItem: NeuIcon { name: "back"; color: Theme.onAccent; implicitWidth: 24; implicitHeight: 24 }
                onClicked: root.closeRequested()
            }
            Item { Layout.fillWidth: true }
            PlayerIconButton {
                objectName: "closeButton"
                symbol: "close"
                tooltip: playback.stopText
                color: Theme.onAccent
                onClicked: playback.stop()
            }
        }
        Label {
            objectName: "screenTitle"
            anchors.centerIn: parent
            text: root.title
            color: Theme.onAccent
            font.pixelSize: 20
            font.weight: Font.ExtraBold
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, body.implicitHeight + 32)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            width: Math.min(scroller.width - 48, 640)
            height: scroller.contentHeight
            x: (scroller.width - width) / 2
            spacing: 0

            Item { Layout.fillHeight: true; Layout.verticalStretchFactor: 2; Layout.minimumHeight: 16 }
            Item {
                id: artworkSlot
                objectName: "artworkSlot"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: childrenRect.width
                Layout.preferredHeight: childrenRect.height
            }
            Label {
                objectName: "itemTitle"
                Layout.fillWidth: true
                Layout.topMargin: 24
                text: root.itemTitle
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: root.titleLines
                elide: Text.ElideRight
                font.pixelSize: 24
                font.weight: Font.Bold
            }
            Label {
                objectName: "itemSubtitle"
                visible: text !== ""
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: root.subtitle
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Theme.mutedText
            }
            Item { Layout.fillHeight: true; Layout.verticalStretchFactor: 1; Layout.minimumHeight: 16 }
            ScrubBar {
                objectName: "scrubBar"
                Layout.fillWidth: true
            }
            Item {
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.preferredHeight: 64
                RowLayout {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.horizontalCenterOffset: -(speed.width + 12) / 2
                    spacing: 12
                    PlayerIconButton {
                        objectName: "previousItem"
                        symbol: "skipPrevious"
                        symbolSize: 32
                        tooltip: root.previousTooltip
                        enabled: transport.canSkip
                        onClicked: transport.previous()
                    }
                    SkipButton {
                        objectName: "back30"
                        seconds: transport.skipSeconds
                        forward: false
                        onClicked: transport.skipBack()
                    }
                    PlayPauseButton {
                        objectName: "playPause"
                        size: 56
                        raised: true
                        Layout.preferredWidth: 64
                        Layout.preferredHeight: 64
                        playing: playback.playing
                        loading: playback.loading
                        onClicked: playback.togglePlayPause()
                    }
                    SkipButton {
                        objectName: "forward30"
                        seconds: transport.skipSeconds
                        forward: true
                        onClicked: transport.skipForward()
                    }
                    PlayerIconButton {
                        objectName: "nextItem"
                        symbol: "skipNext"
                        symbolSize: 32
                        tooltip: root.nextTooltip
                        enabled: transport.canSkip
                        onClicked: transport.next()
                    }
                }
                SpeedControl {
                    id: speed
                    objectName: "speedControl"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            VolumeDeviceBar {
                Layout.fillWidth: true
                Layout.topMargin: 8
            }
            Item { Layout.fillHeight: true; Layout.verticalStretchFactor: 1; Layout.minimumHeight: 16 }
        }
    }
}
