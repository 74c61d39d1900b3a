// No "ComponentBehavior: Bound": the list builds its header in a context of its own.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// One station: its header with play or stop, then the stations like it, with the player
// bar below. A listener's own station can be edited or deleted from the top bar.
Page {
    id: root
    objectName: "StationDetailScreen"
    // The station the tile showed, and the list it was shown in (the skip context).
    property var station
    property QtObject list: null
    property alias controller: details
    property alias deleteDialog: confirm

    title: details.shown.name
    background: Rectangle { color: Theme.surface }

    StationDetailController {
        id: details
        station: root.station
        onCloseRequested: {
            if (root.StackView.view)
                root.StackView.view.pop()
        }
    }
    StationTileController {
        id: player
        station: details.shown
        list: root.list
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Back"
                contentItem: NeuIcon { name: "back"; color: Theme.onAccent; implicitWidth: 24; implicitHeight: 24 }
                onClicked: root.StackView.view.pop()
            }
            Label {
                objectName: "detailTitle"
                text: root.title
                color: Theme.onAccent
                font.pixelSize: 20
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "editStation"
                visible: details.userStation
                text: "Edit"
                Accessible.name: "Edit"
                onClicked: root.StackView.view.push(Qt.resolvedUrl("StationEditScreen.qml"), {station: details.shown})
            }
            ToolButton {
                objectName: "deleteStation"
                visible: details.userStation
                text: "Delete"
                Accessible.name: "Delete"
                onClicked: confirm.open()
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "deleteDialog"
        anchors.centerIn: parent
        modal: true
        title: details.deleteTitle
        Label { objectName: "deleteQuestion"; text: details.deleteQuestion; wrapMode: Text.Wrap }
        footer: DialogButtonBox {
            Button { objectName: "cancelDelete"; text: "Cancel"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { objectName: "confirmDelete"; text: "Delete"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: details.remove()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PaginatedListView {
            id: similar
            objectName: "similarStations"
            Layout.fillWidth: true
            Layout.fillHeight: true
            pagedModel: PagedListModel {
                family: "similarStations"
                key: details.shown.stationuuid
                emptyText: details.similarEmptyText
            }
            listHeader: StationDetailHeader {
                width: similar.width
                detail: details
                playback: player
            }
            itemDelegate: StationTile {
                required property var item
                width: ListView.view.width
                station: item
                list: similar.pagedModel
            }
        }
        PlayerBar { Layout.fillWidth: true }
    }
}
