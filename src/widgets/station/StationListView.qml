pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Halcyra

// A whole station list ("topVoted", "topClicked"): a centred progress until it arrives, its
// error, or the stations, with a thin bar that moves while a new list loads.
Item {
    id: root
    // The list's registry name.
    property alias source: stations.source
    property alias model: stations
    readonly property alias listView: list

    StationListModel { id: stations }

    Rectangle {
        id: reloadStrip
        objectName: "reloadStrip"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 2
        color: "transparent"
        ThinProgressBar {
            objectName: "reloadBar"
            anchors.fill: parent
            visible: stations.reloading
        }
    }

    ListView {
        id: list
        objectName: "stationList"
        anchors { left: parent.left; right: parent.right; top: reloadStrip.bottom; bottom: parent.bottom }
        clip: true
        visible: !stations.progressOnly && !stations.showMessage
        model: stations
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        keyNavigationEnabled: true
        reuseItems: true
        cacheBuffer: 320
        ScrollBar.vertical: ScrollBar { }
        delegate: StationTile {
            required property var item
            width: ListView.view.width
            station: item
            list: stations
        }
    }

    BusyIndicator {
        objectName: "listProgress"
        anchors.centerIn: parent
        visible: stations.progressOnly
        running: visible
    }

    Label {
        objectName: "listMessage"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, implicitWidth)
        visible: stations.showMessage
        text: stations.message
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: Theme.ink
    }
}
