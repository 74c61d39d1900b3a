pragma ComponentBehavior: Bound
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
    property alias controller: detail
    property alias deleteDialog: confirm

    title: detail.shown.name
    background: Rectangle { color: Theme.surface }

    StationDetailController {
        id: detail
        station: root.station
        onCloseRequested: {
            if (root.StackView.view)
                root.StackView.view.pop()
        }
    }
    StationTileController {
        id: playback
        station: detail.shown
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
                visible: detail.userStation
                text: "Edit"
                Accessible.name: "Edit"
                onClicked: root.StackView.view.push(Qt.resolvedUrl("StationEditScreen.qml"), {station: detail.shown})
            }
            ToolButton {
                objectName: "deleteStation"
                visible: detail.userStation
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
        title: detail.deleteTitle
        Label { objectName: "deleteQuestion"; text: detail.deleteQuestion; wrapMode: Text.Wrap }
        footer: DialogButtonBox {
            Button { objectName: "cancelDelete"; text: "Cancel"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { objectName: "confirmDelete"; text: "Delete"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: detail.remove()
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
                key: detail.shown.stationuuid
                emptyText: detail.similarEmptyText
            }
            listHeader: StationDetailHeader {
                width: similar.width
                detail: detail
                playback: playback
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
