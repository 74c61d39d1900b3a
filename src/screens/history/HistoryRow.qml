import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// One title of the history: the title, its station and time, and what can be done with it.
ItemDelegate {
    id: root
    required property int index
    required property string title
    required property string station
    required property string playedAt

    signal copyRequested()
    signal searchRequested()

    objectName: "historyRow"
    implicitHeight: 64
    leftPadding: 16
    rightPadding: 8
    Accessible.name: title

    contentItem: RowLayout {
        spacing: 8
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                objectName: "historyTitle"
                text: root.title
                color: Theme.ink
                font.pixelSize: 16
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Label {
                objectName: "historyStation"
                text: root.station + "  \u00b7  " + root.playedAt
                color: Theme.mutedText
                font.pixelSize: 13
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
        ToolButton {
            objectName: "copyTitle"
            text: "Copy"
            onClicked: root.copyRequested()
        }
        ToolButton {
            objectName: "searchTitle"
            text: "Search the web"
            onClicked: root.searchRequested()
        }
    }
}
