import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// Asks for a feed's address; "Add" hands the text on, "Cancel" and Escape hand on nothing.
Dialog {
    id: root
    objectName: "addFeedDialog"
    signal addressChosen(string address)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 48 : 480)
    modal: true
    focus: true
    title: PodcastScreenRules.addDialogTitle
    onOpened: {
        field.text = ""
        field.forceActiveFocus()
    }
    onAccepted: root.addressChosen(field.text)

    contentItem: TextField {
        id: field
        objectName: "feedAddressField"
        placeholderText: PodcastScreenRules.addDialogHint
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
        selectByMouse: true
        onAccepted: root.accept()
    }
    footer: DialogButtonBox {
        Button {
            objectName: "cancelAddFeed"
            text: "Cancel"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "confirmAddFeed"
            text: "Add"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
