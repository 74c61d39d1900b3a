import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Halcyra

// One episode: its mark, a title of up to two lines, "2024-03-07 • 1h 05m", a thin bar of how
// much was heard, and the download button at its end. A tap plays it.
T.ItemDelegate {
    id: root
    property string title
    property string subtitle
    property string markSymbol: "play"
    property bool progressVisible: false
    property real fraction: 0
    // The download button sits here.
    default property alias trailing: trailingSlot.data
    signal playRequested()

    objectName: "episodeRow"
    implicitWidth: 320
    implicitHeight: Math.max(72, texts.implicitHeight + topPadding + bottomPadding)
    padding: 10
    leftPadding: 16
    rightPadding: 8
    focusPolicy: Qt.StrongFocus
    Accessible.name: root.title
    hoverEnabled: true
    onClicked: root.playRequested()

    background: Rectangle {
        color: root.down ? Theme.pressOverlay : root.hovered ? Theme.hoverOverlay : "transparent"
        Rectangle {
            visible: root.visualFocus
            anchors.fill: parent
            anchors.margins: 2
            radius: Theme.radius
            color: "transparent"
            border.width: 2
            border.color: Theme.ink
        }
    }

    contentItem: Item {
        EpisodeMark {
            id: mark
            objectName: "episodeMark"
            anchors.verticalCenter: parent.verticalCenter
            symbol: root.markSymbol
        }
        Column {
            id: texts
            anchors.left: mark.right
            anchors.leftMargin: 14
            anchors.right: trailingSlot.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                objectName: "episodeTitle"
                width: parent.width
                text: root.title
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.ink
            }
            Text {
                objectName: "episodeSubtitle"
                width: parent.width
                visible: text.length > 0
                text: root.subtitle
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.mutedText
            }
            Rectangle {
                objectName: "episodeProgress"
                visible: root.progressVisible
                width: parent.width
                height: 3
                radius: 1.5
                color: Theme.muted
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, root.fraction))
                    height: parent.height
                    radius: parent.radius
                    color: Theme.accent
                }
            }
        }
        Item {
            id: trailingSlot
            objectName: "downloadSlot"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(childrenRect.width, 8)
            height: Math.max(childrenRect.height, 8)
        }
    }
}
