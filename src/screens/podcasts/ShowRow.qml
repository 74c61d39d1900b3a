import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Halcyra

// One show: its artwork, title and "author • 12 episodes". A catalogue row opens the show; a
// discovery row does nothing itself and has an add button at its end.
T.ItemDelegate {
    id: root
    property string title
    property string subtitle
    property string imageUrl
    property bool discovery: false
    signal openRequested()
    signal addRequested()

    objectName: "showRow"
    implicitHeight: 76
    implicitWidth: 320
    padding: 12
    leftPadding: 16
    rightPadding: 8
    focusPolicy: Qt.StrongFocus
    Accessible.name: root.title
    hoverEnabled: !root.discovery
    onClicked: if (!root.discovery) root.openRequested()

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
        PodcastArt {
            id: art
            objectName: "showArt"
            anchors.verticalCenter: parent.verticalCenter
            size: 52
            source: root.imageUrl
        }
        Column {
            anchors.left: art.right
            anchors.leftMargin: 14
            anchors.right: addButton.visible ? addButton.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "showTitle"
                width: parent.width
                text: root.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.ink
            }
            Text {
                objectName: "showSubtitle"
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
        }
        ToolButton {
            id: addButton
            objectName: "addShow"
            visible: root.discovery
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            Accessible.name: PodcastScreenRules.addTooltip
            ToolTip.visible: hovered || visualFocus
            ToolTip.delay: 600
            ToolTip.text: PodcastScreenRules.addTooltip
            contentItem: NeuIcon { name: "add"; color: Theme.ink; implicitWidth: 24; implicitHeight: 24 }
            onClicked: root.addRequested()
        }
    }
}
