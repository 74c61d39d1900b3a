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

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListFilterField {
            objectName: "myStationsFilter"
            Layout.fillWidth: true
            Layout.margins: 12
            visible: stations.showFilter
            hint: stations.filterHint
            onFilterChanged: text => stations.filterText = text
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
