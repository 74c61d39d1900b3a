pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Halcyra

// Countries or tags with their station counts; a row opens that entry's stations.
Item {
    id: root
    property alias source: entries.source
    readonly property alias listView: list
    // An entry was chosen: its paged station list (family and key) and its title.
    signal entryChosen(string family, string key, string title)

    BrowseEntriesModel { id: entries }

    ListView {
        id: list
        objectName: "browseEntries"
        anchors.fill: parent
        clip: true
        visible: !entries.loading && entries.message.length === 0
        model: entries
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        keyNavigationEnabled: true
        reuseItems: true
        ScrollBar.vertical: ScrollBar { }
        delegate: ItemDelegate {
            id: row
            required property string label
            required property string count
            objectName: "browseEntry"
            width: ListView.view.width
            text: label
            contentItem: Item {
                implicitHeight: 24
                Text {
                    anchors.left: parent.left
                    anchors.right: countText.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.label
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.ink
                }
                Text {
                    id: countText
                    objectName: "entryCount"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.count
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    color: Theme.mutedText
                }
            }
            onClicked: root.entryChosen(entries.entryFamily, label, label)
        }
    }

    BusyIndicator {
        objectName: "listProgress"
        anchors.centerIn: parent
        visible: entries.loading
        running: visible
    }

    Label {
        objectName: "listMessage"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, implicitWidth)
        visible: !entries.loading && entries.message.length > 0
        text: entries.message
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }
}
