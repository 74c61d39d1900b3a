pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The stations of one country or tag, a page at a time, with the player bar below.
ScreenScaffold {
    id: root
    objectName: "BrowseEntryPage"
    // The paged station list to show: family ("stationsByCountry", "stationsByTag") and key.
    property string family
    property string key
    property string emptyText
    property alias playerBarSlot: playerBarSlot

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PaginatedListView {
            id: stations
            objectName: "entryStations"
            Layout.fillWidth: true
            Layout.fillHeight: true
            emptyTextSpacing: 24
            pagedModel: PagedListModel {
                family: root.family
                key: root.key
                emptyText: root.emptyText
            }
            itemDelegate: StationTile {
                required property var item
                width: ListView.view.width
                station: item
                list: stations.pagedModel
            }
        }
        Item {
            id: playerBarSlot
            objectName: "playerBarSlot"
            Layout.fillWidth: true
            Layout.preferredHeight: playerBar.implicitHeight
            PlayerBar {
                id: playerBar
                width: parent.width
            }
        }
    }
}
