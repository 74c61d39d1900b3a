import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The full-screen player of a live station. It closes itself once no station is loaded
// (after Stop here or anywhere else).
Page {
    id: root
    objectName: "NowPlayingScreen"
    // The window closes this page on Escape.
    readonly property bool fullScreenPlayer: true
    readonly property alias station: nowPlaying
    readonly property alias player: playback

    function close() {
        const view = root.StackView.view
        if (view && view.currentItem === root)
            view.pop()
    }

    title: nowPlaying.title
    background: Rectangle { color: Theme.surface }

    NowPlayingController {
        id: nowPlaying
        onCloseRequested: root.close()
    }
    PlayerController { id: playback }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Back"
                contentItem: NeuIcon { name: "back"; color: Theme.onAccent; implicitWidth: 24; implicitHeight: 24 }
                onClicked: root.close()
            }
            Item { Layout.fillWidth: true }
            PlayerIconButton {
                objectName: "starButton"
                visible: nowPlaying.starVisible
                symbol: nowPlaying.starFilled ? "starFilled" : "star"
                tooltip: nowPlaying.starTooltip
                color: Theme.onAccent
                onClicked: nowPlaying.toggleStar()
            }
            PlayerIconButton {
                objectName: "closeButton"
                symbol: "close"
                tooltip: nowPlaying.stopTooltip
                color: Theme.onAccent
                onClicked: playback.stop()
            }
        }
        // Centred on the bar, whatever buttons sit at its ends.
        Label {
            objectName: "screenTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 240)
            text: root.title
            elide: Text.ElideRight
            color: Theme.onAccent
            font.pixelSize: 20
            font.weight: Font.ExtraBold
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, body.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        NowPlayingBody {
            id: body
            width: Math.min(scroller.width - 48, 640)
            height: scroller.contentHeight
            x: (scroller.width - width) / 2
            station: nowPlaying
            player: playback
        }
    }
}
