pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The "Recordings" tab: a filter over the listener's recordings, newest first, or the one
// centred text that the RecordingsModel decides.
Item {
    id: root
    objectName: "RecordingsBody"
    property alias model: recordings

    RecordingsModel { id: recordings }

    function openEditor(recording) {
        const window = root.ApplicationWindow.window
        if (window && window.openScreen)
            window.openScreen("/recordings/edit", {recording: recording})
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListFilterField {
            objectName: "recordingsFilter"
            Layout.fillWidth: true
            Layout.margins: 12
            visible: recordings.showFilter
            hint: recordings.filterHint
            onFilterChanged: text => recordings.filterText = text
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "recordingsProgress"
                anchors.centerIn: parent
                visible: recordings.loading
                running: recordings.loading
            }
            Label {
                objectName: "recordingsMessage"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, implicitWidth)
                visible: text.length > 0
                text: recordings.message
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 16
                color: Theme.mutedText
            }
            ListView {
                id: list
                objectName: "recordingsList"
                anchors.fill: parent
                visible: !recordings.loading && recordings.message.length === 0
                clip: true
                model: recordings
                keyNavigationEnabled: true
                ScrollBar.vertical: ScrollBar { }
                delegate: RecordingRow {
                    width: ListView.view.width
                    list: recordings
                    onEditRequested: recording => root.openEditor(recording)
                    onDeleteRequested: (row, swiped) => confirm.ask(row, swiped, this)
                }
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "deleteRecordingDialog"
        property int row: -1
        property bool swiped: false
        property Item rowItem: null
        function ask(row: int, swiped: bool, rowItem: Item) {
            confirm.row = row
            confirm.swiped = swiped
            confirm.rowItem = rowItem
            question.text = recordings.deleteQuestion(row)
            open()
        }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Delete Recording"
        Label {
            id: question
            objectName: "deleteRecordingQuestion"
            // A fixed measure: a width taken from its own wrapped text would loop.
            width: Math.min(420, confirm.parent ? confirm.parent.width - 96 : 420)
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button { objectName: "deleteCancel"; text: "Cancel"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { objectName: "deleteConfirm"; text: "Delete"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: {
            if (confirm.swiped)
                recordings.removeAtOnce(confirm.row)
            else
                recordings.remove(confirm.row)
        }
        onRejected: {
            if (confirm.swiped && confirm.rowItem)
                confirm.rowItem.restore()
        }
    }
}
