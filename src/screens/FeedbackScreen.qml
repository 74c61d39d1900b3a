pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// Feedback: a message and an optional address for a reply. Texts and rules come from the
// FeedbackForm; the fields live only as long as this screen.
ScreenScaffold {
    id: root
    objectName: "FeedbackScreen"
    title: form.title

    property alias form: form

    FeedbackForm {
        id: form
        onCloseRequested: {
            if (root.StackView.view)
                root.StackView.view.pop()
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
            spacing: 16

            Label {
                objectName: "feedbackIntro"
                Layout.fillWidth: true
                text: form.intro
                wrapMode: Text.Wrap
                font.pixelSize: 16
            }
            Label {
                text: form.messageLabel
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.mutedText
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: 6 * 22 + 24
                TextArea {
                    id: message
                    objectName: "feedbackMessage"
                    placeholderText: form.messageHint
                    wrapMode: TextEdit.Wrap
                    enabled: !form.sending
                    text: form.message
                    onTextChanged: {
                        form.message = text
                        if (text !== form.message)
                            text = form.message
                    }
                    background: Rectangle {
                        radius: 8
                        color: "transparent"
                        border.width: message.activeFocus ? 2 : 1
                        border.color: message.activeFocus ? Theme.accent : Theme.mutedText
                    }
                }
            }
            Label {
                objectName: "feedbackCounter"
                Layout.alignment: Qt.AlignRight
                text: form.counterText
                font.pixelSize: 12
                color: Theme.mutedText
            }
            Label {
                text: form.contactLabel
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.mutedText
            }
            TextField {
                id: contact
                objectName: "feedbackContact"
                Layout.fillWidth: true
                placeholderText: form.contactHint
                inputMethodHints: Qt.ImhEmailCharactersOnly
                enabled: !form.sending
                text: form.contact
                onTextChanged: form.contact = text
            }
            Button {
                objectName: "feedbackSend"
                Layout.fillWidth: true
                enabled: !form.sending
                onClicked: form.send()
                contentItem: Row {
                    spacing: 8
                    BusyIndicator {
                        visible: form.sending
                        running: form.sending
                        implicitWidth: 20
                        implicitHeight: 20
                        padding: 0
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    NeuIcon {
                        visible: !form.sending
                        width: 20
                        height: 20
                        name: "feedback"
                        color: Theme.onAccent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: form.sendLabel
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: Theme.onAccent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
