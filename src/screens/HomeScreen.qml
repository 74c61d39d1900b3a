// No "ComponentBehavior: Bound": the navigator builds the entry page in a context of its own.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The first screen: the station search in the top bar, the three tabs, the handoff banner
// above them and the player bar below. Rules and texts come from the HomeController.
Page {
    id: root
    objectName: "HomeScreen"
    title: home.title

    property alias controller: home
    property alias drawer: drawer
    property alias handoffBannerSlot: handoffBannerSlot
    property alias playerBarSlot: playerBarSlot

    background: Rectangle { color: Theme.surface }

    HomeController { id: home }

    function openEntry(family: string, key: string, title: string) {
        const view = root.StackView.view
        if (view)
            view.push(entryPage, {family: family, key: key, title: title})
    }

    Component {
        id: entryPage
        BrowseEntryPage { emptyText: home.entryEmptyText }
    }

    Shortcut {
        sequence: "Ctrl+F"
        context: Qt.WindowShortcut
        enabled: root.visible && (!root.StackView.view || root.StackView.status === StackView.Active)
        onActivated: {
            home.openSearch()
            topBar.focusSearch()
        }
    }

    header: HomeTopBar {
        id: topBar
        controller: home
        onMenuRequested: drawer.open()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: tabs
            objectName: "homeTabs"
            Layout.fillWidth: true
            visible: !home.searching
            currentIndex: home.currentTab
            onCurrentIndexChanged: home.currentTab = currentIndex
            Repeater {
                model: home.tabLabels
                delegate: TabButton {
                    required property string modelData
                    required property int index
                    objectName: "homeTab" + index
                    text: modelData
                    width: implicitWidth
                }
            }
        }

        Item {
            id: handoffBannerSlot
            objectName: "handoffBannerSlot"
            Layout.fillWidth: true
            Layout.preferredHeight: handoffBanner.implicitHeight
            HandoffBanner {
                id: handoffBanner
                width: parent.width
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            StackLayout {
                anchors.fill: parent
                visible: !home.searching
                currentIndex: home.currentTab
                BrowseScreen {
                    id: browse
                    onEntryChosen: (family, key, title) => root.openEntry(family, key, title)
                }
                MyStationsBody {
                    id: myStations
                }
                RecordingsBody {
                    id: recordingsTab
                }
            }

            Loader {
                anchors.fill: parent
                active: home.searching
                sourceComponent: StationSearchResults { }
            }

            AddStationButton {
                objectName: "addStationButton"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 20
                visible: home.showAddButton
                Accessible.name: home.addButtonLabel
                ToolTip.visible: hovered
                ToolTip.text: home.addButtonLabel
                onClicked: root.ApplicationWindow.window.openRoute(home.addStationRoute)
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

    AppDrawer {
        id: drawer
        section: "radio"
        navigator: root.StackView.view
    }
}
