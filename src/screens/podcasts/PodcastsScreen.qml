// No "ComponentBehavior: Bound": the list's header and footer are built in contexts of their own.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The podcasts section: the listener's subscriptions and the catalogue, or while searching the
// catalogue's matches and shows found by discovery; adding a feed by its address and OPML.
Page {
    id: root
    objectName: "PodcastsScreen"
    readonly property alias controller: podcasts
    readonly property alias list: showList

    title: PodcastScreenRules.title
    background: Rectangle { color: Theme.surface }
    Component.onCompleted: Qt.callLater(podcasts.start)

    PodcastsController {
        id: podcasts
        catalogue: catalogueModel
    }
    PagedListModel {
        id: catalogueModel
        family: "podcastShows"
        key: podcasts.listKey
        emptyText: podcasts.emptyText
    }

    header: PodcastsTopBar {
        controller: podcasts
        onBackRequested: root.StackView.view.pop()
        onAddByUrlRequested: if (podcasts.mayAdd()) addDialog.open()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PaginatedListView {
            id: showList
            objectName: "podcastList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            pagedModel: catalogueModel
            leadingRows: podcasts.showSubscribed ? subscribedRows : null
            itemsHeading: podcasts.itemsHeading !== "" ? itemsHeadingRow : null
            trailingRows: podcasts.discoveryVisible ? discoveryRows : null
            itemDelegate: ShowRow {
                required property var item
                required property int index
                width: showList.width
                title: item.title
                subtitle: PodcastScreenRules.showSubtitle(item.author, item.episodeCount)
                imageUrl: item.imageUrl
                onOpenRequested: podcasts.openShow(item)
            }
        }
        PlayerBar {
            Layout.fillWidth: true
        }
    }

    Component {
        id: itemsHeadingRow
        SectionHeader { objectName: "itemsHeading"; text: podcasts.itemsHeading }
    }
    Component {
        id: subscribedRows
        Column {
            objectName: "subscribedSection"
            SectionHeader { width: parent.width; text: PodcastScreenRules.subscribedHeader }
            Repeater {
                model: podcasts.subscriptions
                delegate: ShowRow {
                    required property var show
                    width: showList.width
                    objectName: "subscribedRow"
                    title: show.title
                    subtitle: PodcastScreenRules.showSubtitle(show.author, show.episodeCount)
                    imageUrl: show.imageUrl
                    onOpenRequested: podcasts.openShow(show)
                }
            }
        }
    }
    Component {
        id: discoveryRows
        Column {
            objectName: "discoverySection"
            SectionHeader {
                width: parent.width
                visible: podcasts.discoveryHeaderShown
                text: PodcastScreenRules.discoverHeader
            }
            Repeater {
                model: podcasts.discovered
                delegate: ShowRow {
                    required property var show
                    required property int index
                    width: showList.width
                    objectName: "discoveryRow"
                    discovery: true
                    title: show.title
                    subtitle: PodcastScreenRules.showSubtitle(show.author, show.episodeCount)
                    imageUrl: show.imageUrl
                    onAddRequested: podcasts.addDiscovered(index)
                }
            }
            Item {
                width: parent.width
                height: 64
                visible: podcasts.discoveryProgressShown
                BusyIndicator {
                    objectName: "discoveryProgress"
                    anchors.centerIn: parent
                    implicitWidth: 32
                    implicitHeight: 32
                    running: parent.visible
                }
            }
        }
    }

    AddFeedDialog {
        id: addDialog
        onAddressChosen: (address) => podcasts.addByAddress(address)
    }
}
