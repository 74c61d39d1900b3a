import QtQuick
import QtQuick.Controls
import Halcyra

// One recording: play or stop at the front, title and subtitle, a menu to edit or delete,
// and a swipe to the left that deletes after asking.
SwipeDelegate {
    id: root

    required property int index
    required property var item
    required property string title
    required property string subtitle
    required property bool playing
    required property RecordingsModel list

    signal editRequested(var recording)
    signal deleteRequested(int row, bool swiped)

    objectName: "recordingRow"
    implicitHeight: 68
    padding: 12
    leftPadding: 16
    rightPadding: 4
    focusPolicy: Qt.StrongFocus
    Accessible.name: root.title
    text: root.title

    onClicked: root.list.activate(root.index)
    Keys.onDeletePressed: root.deleteRequested(root.index, false)

    // Puts a swiped row back (a cancelled confirmation).
    function restore() { swipe.close() }

    background: Rectangle {
        color: root.down ? Theme.pressOverlay : root.hovered || root.visualFocus ? Theme.hoverOverlay : Theme.surface
    }

    swipe.right: Rectangle {
        objectName: "swipeDelete"
        width: parent.width
        height: parent.height
        color: "#EF5350"
        RecordingSymbol {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            width: 26
            height: 26
            name: "bin"
            color: "white"
        }
    }
    swipe.onCompleted: root.deleteRequested(root.index, true)

    contentItem: Item {
        NeuCard {
            id: leading
            objectName: "recordingLeading"
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            offset: 2
            color: root.playing ? "#FF8A80" : "#A5D6A7"
            NeuIcon {
                anchors.centerIn: parent
                width: 22
                height: 22
                name: root.playing ? "stop" : "play"
                color: "black"
            }
        }
        Column {
            anchors.left: leading.right
            anchors.leftMargin: 14
            anchors.right: menuButton.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "recordingTitle"
                width: parent.width
                text: root.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.ink
            }
            Text {
                objectName: "recordingSubtitle"
                width: parent.width
                text: root.subtitle
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.mutedText
            }
        }
        ToolButton {
            id: menuButton
            objectName: "recordingMenuButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            Accessible.name: "More"
            contentItem: RecordingSymbol { name: "more"; color: Theme.ink; implicitWidth: 24; implicitHeight: 24 }
            onClicked: menu.open()
            Menu {
                id: menu
                objectName: "recordingMenu"
                y: menuButton.height
                MenuItem {
                    objectName: "recordingEdit"
                    text: "Edit"
                    onTriggered: root.editRequested(root.item)
                }
                MenuItem {
                    objectName: "recordingDelete"
                    text: "Delete"
                    onTriggered: root.deleteRequested(root.index, false)
                }
            }
        }
    }
}
