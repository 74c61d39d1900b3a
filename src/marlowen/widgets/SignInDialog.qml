import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// Waits for the browser sign-in. Outside clicks do not close it; "Cancel" only closes it and
// the sign-in goes on (its failure still becomes a notice).
Dialog {
    id: root
    required property AccountController controller

    objectName: "signInDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    width: Math.min(420, parent ? parent.width - 48 : 420)

    onOpened: root.controller.login()

    Connections {
        target: root.controller
        function onSignInFinished() { root.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        BusyIndicator {
            // Stopped whenever the dialog is hidden: no animation at rest.
            running: root.visible
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: root.controller.texts.waiting
            color: Theme.ink
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Label {
            text: root.controller.texts.waitingHint
            color: Theme.ink
            font.pixelSize: 13
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "signInCancel"
            text: root.controller.texts.cancel
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        onRejected: root.close()
    }
}
