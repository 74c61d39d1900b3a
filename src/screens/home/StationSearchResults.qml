// No "ComponentBehavior: Bound": Loaders here build inline components in contexts of their own.
import QtQuick
import QtQuick.Controls
import Halcyra

// The station search: a hint until there is something to look for, then the results of the
// current query, a page at a time.
Item {
    id: root
    objectName: "stationSearchResults"

    StationSearchController { id: search }

    Label {
        objectName: "searchHint"
        anchors.centerIn: parent
        visible: search.showHint
        text: search.hint
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: Theme.mutedText
    }

    Loader {
        anchors.fill: parent
        // Dropped when hidden, so the same query searches afresh next time.
        active: !search.showHint
        sourceComponent: PaginatedListView {
            id: results
            objectName: "searchResultsList"
            emptyTextSpacing: 24
            pagedModel: PagedListModel {
                family: "searchResults"
                key: search.query
                emptyText: search.emptyText
            }
            itemDelegate: StationTile {
                required property var item
                width: ListView.view.width
                station: item
                list: results.pagedModel
            }
        }
    }
}
