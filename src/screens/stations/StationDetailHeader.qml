import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The top of the station detail screen: icon, name, owner line, facts, the play button,
// tags, description and the heading of the similar stations.
ColumnLayout {
    id: root
    required property StationDetailController detail
    required property StationTileController playback
    // The list's header Loader takes its height from the item, and a layout sets only its
    // implicit height.
    height: implicitHeight
    spacing: 10

    Item { Layout.preferredHeight: 8 }
    StationFavicon {
        Layout.alignment: Qt.AlignHCenter
        size: 72
        address: root.detail.shown.favicon
    }
    Label {
        objectName: "detailName"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        text: root.detail.shown.name
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: 18
        font.weight: Font.Bold
    }
    Row {
        objectName: "ownerLine"
        Layout.alignment: Qt.AlignHCenter
        visible: root.detail.userStation
        spacing: 4
        NeuIcon { width: 14; height: 14; name: "person"; color: Theme.mutedText; anchors.verticalCenter: parent.verticalCenter }
        Label { text: root.detail.ownerText; font.pixelSize: 13; color: Theme.mutedText }
    }
    Label {
        objectName: "detailLine"
        Layout.alignment: Qt.AlignHCenter
        visible: text.length > 0
        text: root.detail.detailLine
        font.pixelSize: 14
        color: Theme.mutedText
    }
    Button {
        objectName: "detailPlay"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        onClicked: root.playback.activate()
        contentItem: Item {
            implicitHeight: 24
            Row {
                anchors.centerIn: parent
                spacing: 8
                BusyIndicator {
                    visible: root.playback.action === StationTileController.Progress
                    running: visible
                    implicitWidth: 20
                    implicitHeight: 20
                    padding: 0
                }
                NeuIcon {
                    visible: root.playback.action !== StationTileController.Progress
                    width: 20
                    height: 20
                    name: root.detail.playIcon(root.playback.action)
                    color: Theme.onAccent
                }
                Label {
                    objectName: "detailPlayLabel"
                    text: root.detail.playLabel(root.playback.action)
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: Theme.onAccent
                }
            }
        }
    }
    Flow {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 6
        Repeater {
            model: root.detail.shown.tagList
            delegate: Chip {
                required property string modelData
                text: modelData
            }
        }
    }
    Label {
        objectName: "detailDescription"
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        visible: text.length > 0
        text: root.detail.shown.description
        wrapMode: Text.Wrap
        font.pixelSize: 14
    }
    Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.mutedText; opacity: 0.4 }
    Label {
        objectName: "similarHeading"
        Layout.leftMargin: 16
        text: root.detail.similarHeading
        font.pixelSize: 16
        font.weight: Font.Bold
    }
}
