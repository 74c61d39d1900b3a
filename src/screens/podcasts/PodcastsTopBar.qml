pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The podcasts bar: back, the title or the search field, the search toggle, and outside
// search the add menu (by address, OPML import and export).
ToolBar {
    id: root
    required property PodcastsController controller
    signal backRequested()
    signal addByUrlRequested()

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 4

        ToolButton {
            objectName: "backButton"
            Accessible.name: "Back"
            contentItem: NeuIcon { name: "back"; color: Theme.onAccent; implicitWidth: 24; implicitHeight: 24 }
            onClicked: root.backRequested()
        }
        Label {
            objectName: "podcastsTitle"
            visible: !root.controller.searchMode
            text: PodcastScreenRules.title
            color: Theme.onAccent
            font.pixelSize: 20
            font.weight: Font.ExtraBold
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        TextField {
            id: searchField
            objectName: "podcastSearchField"
            visible: root.controller.searchMode
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            topPadding: 6
            bottomPadding: 6
            placeholderText: PodcastScreenRules.searchHint
            text: root.controller.fieldText
            onTextEdited: root.controller.fieldText = text
            Keys.onEscapePressed: root.controller.toggleSearch()
            onVisibleChanged: if (visible) forceActiveFocus()
        }
        PlayerIconButton {
            objectName: "podcastSearchToggle"
            symbol: root.controller.searchMode ? "close" : "search"
            tooltip: root.controller.searchMode ? "Close search" : "Search"
            color: Theme.onAccent
            onClicked: root.controller.toggleSearch()
        }
        PlayerIconButton {
            id: addButton
            objectName: "podcastAddMenuButton"
            visible: !root.controller.searchMode
            symbol: "add"
            tooltip: "Add podcasts"
            color: Theme.onAccent
            onClicked: addMenu.open()
            Menu {
                id: addMenu
                objectName: "podcastAddMenu"
                y: addButton.height
                MenuItem {
                    objectName: "addByUrl"
                    text: PodcastScreenRules.addByUrl
                    onTriggered: root.addByUrlRequested()
                }
                MenuItem {
                    objectName: "importOpml"
                    text: PodcastScreenRules.importOpml
                    onTriggered: root.controller.importOpml()
                }
            }
        }
    }
}
