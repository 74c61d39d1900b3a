// No "ComponentBehavior: Bound": Loaders here build inline components in contexts of their own.
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Halcyra

// One station row: icon, name (with a badge for the listener's own station), subtitle, and
// at the end play, stop or a small progress that follows the engine for this station.
// Kept light: long lists build and drop many of these while scrolling.
T.ItemDelegate {
    id: root
    // The station record and the list it is shown in (the skip context for the engine).
    required property var station
    property QtObject list: null

    objectName: "stationTile"
    implicitHeight: 64
    implicitWidth: 320
    padding: 12
    leftPadding: 16
    rightPadding: 8
    focusPolicy: Qt.StrongFocus
    Accessible.name: station.name
    text: station.name

    StationTileController {
        id: tile
        station: root.station
        list: root.list
    }

    // The row opens the station's own screen; its trailing button plays.
    onClicked: {
        const window = root.ApplicationWindow.window
        if (window && window.openScreen)
            window.openScreen(tile.detailRoute, {station: root.station, list: root.list})
    }

    contentItem: Item {
        StationFavicon {
            id: favicon
            anchors.verticalCenter: parent.verticalCenter
            size: 40
            address: root.station.favicon
        }
        Column {
            anchors.left: favicon.right
            anchors.leftMargin: 14
            anchors.right: trailing.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Row {
                width: parent.width
                spacing: 6
                Text {
                    objectName: "stationName"
                    width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + parent.spacing : 0))
                    text: root.station.name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.ink
                }
                NeuIcon {
                    id: badge
                    objectName: "userStationBadge"
                    visible: tile.userStation
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "person"
                    color: Theme.accent
                    HoverHandler { id: badgeHover }
                    ToolTip.visible: badgeHover.hovered
                    ToolTip.text: tile.userStationTip
                }
            }
            Text {
                objectName: "stationSubtitle"
                width: parent.width
                visible: text.length > 0
                text: tile.subtitle
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.mutedText
            }
        }
        Item {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            ToolButton {
                objectName: "stationAction"
                anchors.fill: parent
                visible: tile.action !== StationTileController.Progress
                Accessible.name: tile.actionLabel
                palette.buttonText: Theme.ink
                contentItem: NeuIcon {
                    name: tile.action === StationTileController.Stop ? "stop" : "play"
                    color: Theme.ink
                    implicitWidth: 24
                    implicitHeight: 24
                }
                onClicked: tile.activate()
            }
            Loader {
                objectName: "stationProgress"
                anchors.centerIn: parent
                active: tile.action === StationTileController.Progress
                sourceComponent: BusyIndicator { implicitWidth: 28; implicitHeight: 28; padding: 0; running: true }
            }
        }
    }

    background: Rectangle {
        color: root.down ? Theme.pressOverlay : root.hovered ? Theme.hoverOverlay : "transparent"
        Rectangle {
            objectName: "focusMark"
            anchors.fill: parent
            anchors.margins: 2
            visible: root.visualFocus
            radius: 4
            color: "transparent"
            border.width: 2
            border.color: Theme.ink
        }
    }
}
