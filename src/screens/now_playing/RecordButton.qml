import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Halcyra

// Records the station on the screen, or stops its recording; while it records, the box turns
// light red and shows the time recorded so far.
T.AbstractButton {
    id: root
    objectName: "recordButton"
    readonly property alias controller: recording
    readonly property color contentColor: recording.recordingThisStation ? "black" : Theme.ink

    implicitWidth: 38
    implicitHeight: recording.boxHeight
    focusPolicy: Qt.StrongFocus
    Accessible.name: recording.tooltip
    ToolTip.visible: hovered || visualFocus
    ToolTip.delay: 600
    ToolTip.text: recording.tooltip
    onClicked: recording.press()

    RecordButtonController { id: recording }

    background: NeuCard {
        objectName: "recordBox"
        offset: 3
        radius: 9
        color: recording.recordingThisStation ? "#FF8A80" : Theme.surface
        Rectangle {
            anchors.fill: parent
            radius: 9
            color: root.down ? Theme.pressOverlay : root.hovered ? Theme.hoverOverlay : "transparent"
        }
        Rectangle {
            objectName: "focusRing"
            visible: root.visualFocus
            anchors.fill: parent
            anchors.margins: -4
            radius: 12
            color: "transparent"
            border.width: 2
            border.color: Theme.ink
        }
    }
    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: 2
            // The record symbol: a filled dot in a 20 px box.
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 20
                height: 20
                Rectangle {
                    objectName: "recordSymbol"
                    anchors.centerIn: parent
                    width: 14
                    height: 14
                    radius: 7
                    color: root.contentColor
                }
            }
            Text {
                objectName: "elapsedLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: recording.elapsedText !== ""
                text: recording.elapsedText
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Bold
                color: root.contentColor
            }
        }
    }
}
