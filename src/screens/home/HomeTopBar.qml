pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The home screen's bar: the drawer button, the title or the search field, and the search
// toggle.
ToolBar {
    id: root
    required property HomeController controller
    signal menuRequested()

    function focusSearch() {
        searchField.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 4

        ToolButton {
            objectName: "drawerButton"
            Accessible.name: "Menu"
            contentItem: NeuIcon { name: "menu"; color: Theme.onAccent; implicitWidth: 24; implicitHeight: 24 }
            onClicked: root.menuRequested()
        }

        Label {
            objectName: "homeTitle"
            visible: !root.controller.searching
            text: root.controller.title
            color: Theme.onAccent
            font.pixelSize: 20
            font.weight: Font.ExtraBold
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.leftMargin: 8
        }

        TextField {
            id: searchField
            objectName: "searchField"
            visible: root.controller.searching
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            topPadding: 6
            bottomPadding: 6
            placeholderText: root.controller.searchHint
            text: root.controller.searchText
            onTextEdited: root.controller.searchText = text
            Keys.onEscapePressed: root.controller.closeSearch()
            // Opening search puts the cursor in the field at once.
            onVisibleChanged: if (visible) forceActiveFocus()
        }

        ToolButton {
            objectName: "searchToggle"
            Accessible.name: root.controller.searchActionLabel
            ToolTip.visible: hovered
            ToolTip.text: root.controller.searchActionLabel
            contentItem: NeuIcon {
                name: root.controller.searchActionIcon
                color: Theme.onAccent
                implicitWidth: 24
                implicitHeight: 24
            }
            onClicked: root.controller.toggleSearch()
        }
    }
}
