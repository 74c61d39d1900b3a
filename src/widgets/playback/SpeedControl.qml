pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Halcyra

// The playback speed: a small card with the speedometer and "1.25×"; pressing opens the menu
// of speeds. Shows nothing while a speaker plays, since speakers take no speed.
T.AbstractButton {
    id: root
    property real speed: 1
    property bool speakerActive: false
    signal speedChosen(real speed)

    visible: !speakerActive
    implicitWidth: speakerActive ? 0 : row.implicitWidth + 20
    implicitHeight: speakerActive ? 0 : row.implicitHeight + 16
    focusPolicy: Qt.StrongFocus
    Accessible.name: PlaybackRules.speedTooltip()
    ToolTip.visible: hovered && !menu.visible
    ToolTip.delay: 600
    ToolTip.text: PlaybackRules.speedTooltip()
    onClicked: menu.open()

    background: NeuCard {
        Rectangle {
            anchors.fill: parent
            radius: Theme.radius
            color: root.down ? Theme.pressOverlay : root.hovered ? Theme.hoverOverlay : "transparent"
        }
        Rectangle {
            visible: root.visualFocus
            anchors.fill: parent
            anchors.margins: -4
            radius: Theme.radius + 4
            color: "transparent"
            border.width: 2
            border.color: Theme.ink
        }
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            NeuIcon { width: 18; height: 18; name: "speed"; color: Theme.ink; anchors.verticalCenter: parent.verticalCenter }
            Label {
                objectName: "speedLabel"
                text: PlaybackRules.speedLabel(root.speed)
                font.pixelSize: 14
                font.weight: Font.ExtraBold
                color: Theme.ink
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Menu {
        id: menu
        objectName: "speedMenu"
        y: root.height + 4
        Repeater {
            model: PlaybackRules.speeds
            delegate: MenuItem {
                id: item
                required property real modelData
                objectName: "speed_" + modelData
                height: 48
                contentItem: Row {
                    spacing: 0
                    Item {
                        width: 24
                        height: 24
                        anchors.verticalCenter: parent.verticalCenter
                        NeuIcon {
                            anchors.centerIn: parent
                            width: 18; height: 18
                            name: "check"
                            color: Theme.ink
                            visible: PlaybackRules.isCurrentSpeed(item.modelData, root.speed)
                        }
                    }
                    Label {
                        text: PlaybackRules.speedLabel(item.modelData)
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: Theme.ink
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                onTriggered: root.speedChosen(item.modelData)
            }
        }
    }
}
