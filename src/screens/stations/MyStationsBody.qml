pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The "My Stations" tab: a filter over the listener's own stations, the stations as tiles,
// or the one centred text that the MyStationsModel decides.
Item {
    id: root
    objectName: "MyStationsBody"
    property alias model: stations

    MyStationsModel { id: stations }
    StationListTransfer { id: transfer }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8

            ListFilterField {
                objectName: "myStationsFilter"
                Layout.fillWidth: true
                visible: stations.showFilter
                hint: stations.filterHint
                onFilterChanged: text => stations.filterText = text
            }
            Item { Layout.fillWidth: true; visible: !stations.showFilter }
            Label {
                objectName: "transferStatus"
                visible: text.length > 0
                text: transfer.status
                color: Theme.mutedText
                elide: Text.ElideRight
            }
            Button {
                objectName: "importStations"
                text: "Import…"
                enabled: !transfer.busy
                ToolTip.visible: hovered
                ToolTip.text: "Add stations from an M3U or PLS file"
                onClicked: transfer.importStations()
            }
            Button {
                objectName: "exportStations"
                text: "Export…"
                enabled: !transfer.busy && stations.signedIn
                ToolTip.visible: hovered
                ToolTip.text: "Save your stations as an M3U or PLS file"
                onClicked: transfer.exportStations()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "myStationsProgress"
                anchors.centerIn: parent
                visible: stations.loading
                running: stations.loading
            }
            Label {
                objectName: "myStationsMessage"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, implicitWidth)
                visible: text.length > 0
                text: stations.message
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 16
                color: Theme.mutedText
            }
            ListView {
                id: list
                objectName: "myStationsList"
                anchors.fill: parent
                visible: !stations.loading && stations.message.length === 0
                clip: true
                model: stations
                boundsBehavior: Flickable.DragOverBounds
                ScrollBar.vertical: ScrollBar { }
                // Pulling the list down past its top reloads it.
                onDragEnded: {
                    if (contentY - originY < -64)
                        stations.reload()
                }
                delegate: StationTile {
                    required property var item
                    width: ListView.view.width
                    station: item
                    list: stations
                }
            }
        }
    }
}
