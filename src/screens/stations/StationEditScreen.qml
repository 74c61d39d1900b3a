pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// Adds a station of one's own, or edits one: the website with stream discovery, the fields,
// and the save button. Checks, texts and what discovery fills in come from StationEditForm.
ScreenScaffold {
    id: root
    objectName: "StationEditScreen"
    // The station to edit; none adds a new one.
    property var station: null
    property alias form: form
    property alias streamPicker: picker
    title: form.title

    StationEditForm {
        id: form
        onCloseRequested: {
            if (root.StackView.view)
                root.StackView.view.pop()
        }
        onStreamChoicesChanged: {
            if (streamChoices.length > 0)
                picker.open()
        }
    }
    Component.onCompleted: {
        if (root.station)
            form.setStation(root.station)
    }

    component FormField: ColumnLayout {
        id: field
        property alias label: caption.text
        property alias hint: input.placeholderText
        property string value
        property string error
        property alias input: input
        signal edited(string text)
        Layout.fillWidth: true
        spacing: 4
        Label { id: caption; font.pixelSize: 13; font.weight: Font.DemiBold; color: Theme.mutedText }
        TextField {
            id: input
            Layout.fillWidth: true
            text: field.value
            onTextEdited: field.edited(text)
        }
        Label {
            visible: field.error.length > 0
            text: field.error
            font.pixelSize: 12
            color: Theme.error
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: Math.min(parent.width - 48, 720)
            spacing: 12
            // Nothing can be changed while saving.
            enabled: !form.saving

            FormField {
                objectName: "homepageField"
                label: form.labels.homepage
                value: form.homepage
                input.inputMethodHints: Qt.ImhUrlCharactersOnly
                onEdited: text => form.homepage = text
            }
            Button {
                objectName: "discoverButton"
                enabled: form.canDiscover
                onClicked: form.discover()
                contentItem: Row {
                    spacing: 8
                    BusyIndicator { visible: form.discovering; running: form.discovering; implicitWidth: 18; implicitHeight: 18; padding: 0 }
                    Label { text: form.discoverLabel; font.pixelSize: 14; font.weight: Font.Bold; color: Theme.onAccent }
                }
            }
            FormField {
                objectName: "nameField"
                label: form.labels.name
                value: form.name
                error: form.nameError
                onEdited: text => form.name = text
            }
            FormField {
                objectName: "urlField"
                label: form.labels.url
                value: form.url
                error: form.urlError
                input.inputMethodHints: Qt.ImhUrlCharactersOnly
                onEdited: text => form.url = text
            }
            FormField {
                objectName: "faviconField"
                label: form.labels.favicon
                value: form.favicon
                input.inputMethodHints: Qt.ImhUrlCharactersOnly
                onEdited: text => form.favicon = text
            }
            FormField {
                objectName: "tagsField"
                label: form.labels.tags
                hint: form.hints.tags
                value: form.tags
                onEdited: text => form.tags = text
            }
            Label { text: form.labels.description; font.pixelSize: 13; font.weight: Font.DemiBold; color: Theme.mutedText }
            TextArea {
                objectName: "descriptionField"
                Layout.fillWidth: true
                Layout.minimumHeight: 2 * 22 + 16
                Layout.maximumHeight: 4 * 22 + 16
                placeholderText: form.hints.description
                wrapMode: TextEdit.Wrap
                enabled: !form.saving
                text: form.description
                onTextChanged: form.description = text
            }
            Button {
                id: detailsToggle
                objectName: "detailsToggle"
                checkable: true
                flat: true
                text: form.labels.details
            }
            ColumnLayout {
                objectName: "detailsSection"
                Layout.fillWidth: true
                visible: detailsToggle.checked
                spacing: 12
                FormField {
                    objectName: "countryField"
                    label: form.labels.country
                    value: form.country
                    onEdited: text => form.country = text
                }
                FormField {
                    objectName: "countrycodeField"
                    label: form.labels.countrycode
                    hint: form.hints.countrycode
                    value: form.countrycode
                    input.maximumLength: 2
                    onEdited: text => form.countrycode = text
                }
                FormField {
                    objectName: "codecField"
                    label: form.labels.codec
                    value: form.codec
                    onEdited: text => form.codec = text
                }
                FormField {
                    objectName: "bitrateField"
                    label: form.labels.bitrate
                    hint: form.hints.bitrate
                    value: form.bitrate
                    input.inputMethodHints: Qt.ImhDigitsOnly
                    onEdited: text => form.bitrate = text
                }
            }
            Button {
                objectName: "saveButton"
                Layout.fillWidth: true
                enabled: !form.saving
                onClicked: form.save()
                contentItem: Item {
                    implicitHeight: 24
                    BusyIndicator { anchors.centerIn: parent; visible: form.saving; running: form.saving; implicitWidth: 20; implicitHeight: 20; padding: 0 }
                    Label {
                        anchors.centerIn: parent
                        visible: !form.saving
                        text: form.saveLabel
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: Theme.onAccent
                    }
                }
            }
        }
    }

    BottomSheet {
        id: picker
        objectName: "streamPicker"
        onClosed: form.chooseStream(-1)
        Repeater {
            model: form.streamChoices
            delegate: ItemDelegate {
                id: choice
                required property var modelData
                required property int index
                objectName: "streamChoice" + index
                width: picker.width
                onClicked: {
                    form.chooseStream(index)
                    picker.close()
                }
                contentItem: RowLayout {
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: choice.modelData.title; font.pixelSize: 15; font.weight: Font.Bold }
                        Label {
                            Layout.fillWidth: true
                            text: choice.modelData.subtitle
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 13
                            color: Theme.mutedText
                        }
                    }
                    Label { text: choice.modelData.trailing; font.pixelSize: 13 }
                }
            }
        }
    }
}
