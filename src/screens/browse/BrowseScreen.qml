// No "ComponentBehavior: Bound": the pages' components are built by Loaders inside delegates.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The station directory: top voted, trending, and the stations by country or by tag. Each
// page is built the first time it is shown and then kept.
Item {
    id: root
    objectName: "BrowseScreen"
    property alias currentIndex: bar.currentIndex
    // A country or tag was chosen: the screen above opens its stations.
    signal entryChosen(string family, string key, string title)

    BrowseTabs { id: browseTabs }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: bar
            objectName: "browseTabs"
            Layout.fillWidth: true
            onCurrentIndexChanged: browseTabs.currentIndex = currentIndex
            // No strip and no divider: the underline marks the tab.
            background: Item { }
            topPadding: 0
            leftPadding: 8
            Repeater {
                model: browseTabs.tabs
                delegate: BrowseTabButton {
                    required property var modelData
                    objectName: "browseTab" + modelData.source
                    text: modelData.label
                    width: implicitWidth
                }
            }
        }

        StackLayout {
            id: pages
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: bar.currentIndex
            Repeater {
                model: browseTabs.tabs
                delegate: Loader {
                    required property var modelData
                    required property int index
                    objectName: "browsePage" + modelData.source
                    active: browseTabs.pagesMade[index]
                    sourceComponent: modelData.kind === "stations" ? stationsPage : entriesPage
                    onLoaded: item.source = modelData.source
                }
            }
        }
    }

    Component {
        id: stationsPage
        StationListView { }
    }
    Component {
        id: entriesPage
        BrowseList {
            onEntryChosen: (family, key, title) => root.entryChosen(family, key, title)
        }
    }
}
