pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The titles heard on the radio, newest first: copy one, search the web for it, or clear all.
ScreenScaffold {
    id: root
    objectName: "HistoryScreen"
    title: "History"

    TrackHistoryModel { id: history }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Label {
                objectName: "historyCount"
                text: history.countText
                color: Theme.mutedText
                font.pixelSize: 14
                Layout.fillWidth: true
            }
            Button {
                objectName: "clearHistory"
                text: "Clear"
                flat: true
                enabled: !history.empty
                onClicked: clearDialog.open()
            }
        }

        ListView {
            id: list
            objectName: "historyList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: history
            visible: !history.empty
            ScrollBar.vertical: ScrollBar {}
            delegate: HistoryRow {
                width: list.width
                onCopyRequested: history.copy(index)
                onSearchRequested: history.searchWeb(index)
            }
        }

        Label {
            objectName: "historyEmpty"
            visible: history.empty
            text: history.emptyText
            color: Theme.mutedText
            font.pixelSize: 16
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 24
            verticalAlignment: Text.AlignVCenter
        }
    }

    Dialog {
        id: clearDialog
        objectName: "clearHistoryDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: history.clearQuestion
        standardButtons: Dialog.Cancel | Dialog.Ok
        onAccepted: history.clear()
    }
}
