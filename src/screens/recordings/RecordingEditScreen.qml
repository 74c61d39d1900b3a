pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// Edits one recording of the online library: its texts and tags, and its length, trimmed on
// its waveform and cut by the service. The RecordingEditController decides everything.
ScreenScaffold {
    id: root
    objectName: "RecordingEditScreen"
    property var recording: null
    property alias editor: editor
    title: "Edit Recording"

    RecordingEditController {
        id: editor
        onCloseRequested: {
            if (root.StackView.view)
                root.StackView.view.pop()
        }
    }
    Component.onCompleted: {
        if (root.recording)
            editor.recording = root.recording
    }
    Component.onDestruction: editor.leave()
    StackView.onRemoved: editor.leave()

    // The frame's bar, with the "Save" action at its end.
    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 8
            ToolButton {
                objectName: "backButton"
                visible: root.canGoBack
                Accessible.name: "Back"
                contentItem: NeuIcon { name: "back"; color: Theme.onAccent; implicitWidth: 24; implicitHeight: 24 }
                onClicked: root.StackView.view.pop()
            }
            Label {
                text: root.title
                color: Theme.onAccent
                font.pixelSize: 20
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.leftMargin: root.canGoBack ? 0 : 12
            }
            ToolButton {
                objectName: "saveRecording"
                enabled: !editor.busy
                onClicked: editor.save()
                contentItem: Label {
                    text: "Save"
                    color: Theme.onAccent
                    opacity: parent.enabled ? 1 : 0.5
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
            }
        }
    }

    component Caption: Label {
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.mutedText
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: Math.min(parent.width - 32, 760)
            spacing: 10

            Caption { text: "Title" }
            TextField {
                id: titleField
                objectName: "titleField"
                Layout.fillWidth: true
                text: editor.title
                onTextEdited: editor.title = text
                KeyNavigation.tab: stationField
                onAccepted: stationField.forceActiveFocus()
            }
            Caption { text: "Station" }
            TextField {
                id: stationField
                objectName: "stationField"
                Layout.fillWidth: true
                text: editor.station
                onTextEdited: editor.station = text
                onAccepted: descriptionField.forceActiveFocus()
            }
            Caption { text: "Description" }
            TextArea {
                id: descriptionField
                objectName: "descriptionField"
                Layout.fillWidth: true
                Layout.minimumHeight: 2 * 22 + 16
                Layout.maximumHeight: 5 * 22 + 16
                wrapMode: TextEdit.Wrap
                text: editor.description
                onTextChanged: if (text !== editor.description) editor.description = text
            }

            Label { text: "Tags"; font.pixelSize: 18; font.weight: Font.ExtraBold; color: Theme.ink; Layout.topMargin: 8 }
            Flow {
                objectName: "tagChips"
                Layout.fillWidth: true
                spacing: 8
                visible: editor.tags.length > 0
                Repeater {
                    model: editor.tags
                    delegate: Chip {
                        id: chip
                        required property string modelData
                        objectName: "tagChip"
                        text: modelData + "  \u2715"
                        Accessible.name: "Remove " + modelData
                        onClicked: editor.removeTag(chip.modelData)
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    id: tagField
                    objectName: "tagField"
                    Layout.fillWidth: true
                    placeholderText: "Add a tag"
                    text: editor.tagInput
                    onTextEdited: editor.tagInput = text
                    onAccepted: editor.addTag()
                }
                ToolButton {
                    objectName: "addTag"
                    ToolTip.visible: hovered
                    ToolTip.text: "Add tag"
                    Accessible.name: "Add tag"
                    contentItem: NeuIcon { name: "add"; color: Theme.ink; implicitWidth: 22; implicitHeight: 22 }
                    onClicked: editor.addTag()
                }
            }

            RowLayout {
                Layout.topMargin: 8
                spacing: 8
                RecordingSymbol { name: "scissors"; color: Theme.ink; implicitWidth: 22; implicitHeight: 22 }
                Label { text: "Trim"; font.pixelSize: 18; font.weight: Font.ExtraBold; color: Theme.ink }
            }
            BusyIndicator {
                objectName: "trimLoading"
                Layout.alignment: Qt.AlignHCenter
                visible: editor.loading
                running: editor.loading
            }
            Label {
                objectName: "trimMessage"
                Layout.fillWidth: true
                visible: text.length > 0
                text: editor.trimMessage
                wrapMode: Text.Wrap
                color: Theme.mutedText
                font.pixelSize: 14
            }
            RecordingTrimPanel {
                objectName: "trimPanel"
                Layout.fillWidth: true
                Layout.rightMargin: Theme.shadowOffset
                visible: editor.trimmable
                editor: editor
            }
            Button {
                objectName: "cropButton"
                visible: editor.trimmable
                enabled: editor.canCrop
                onClicked: cropDialog.open()
                contentItem: Row {
                    spacing: 8
                    RecordingSymbol { name: "scissors"; color: Theme.onAccent; width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter }
                    Label { text: "Crop to selection"; font.pixelSize: 14; font.weight: Font.Bold; color: Theme.onAccent }
                }
            }
        }
    }

    Rectangle {
        objectName: "busyLayer"
        anchors.fill: parent
        visible: editor.busy
        color: Qt.rgba(0, 0, 0, 80 / 255)
        BusyIndicator { anchors.centerIn: parent; running: editor.busy }
        MouseArea { anchors.fill: parent }
    }

    Dialog {
        id: cropDialog
        objectName: "cropDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Crop Recording"
        Label {
            objectName: "cropQuestion"
            width: Math.min(implicitWidth, 420)
            wrapMode: Text.Wrap
            text: cropDialog.visible ? editor.cropQuestion() : ""
        }
        footer: DialogButtonBox {
            Button { objectName: "cropCancel"; text: "Cancel"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { objectName: "cropConfirm"; text: "Crop"; DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: editor.crop()
    }
}
