import QtQuick
import QtQuick.Controls
import Halcyra

// The window's one place for snack bars (bottom) and banners (top). What is shown and for
// how long is decided by NoticeController; this only draws it.
Item {
    id: root

    Rectangle {
        objectName: "banner"
        visible: NoticeController.bannerVisible
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: bannerLabel.implicitHeight + 24
        color: Theme.surface
        Label {
            id: bannerLabel
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: NoticeController.bannerText
            color: Theme.text
        }
    }

    Popup {
        id: snackBar
        objectName: "snackBar"
        x: (root.width - width) / 2
        y: root.height - height - 24
        width: Math.min(implicitWidth, root.width - 48)
        padding: 12
        visible: NoticeController.snackBarVisible
        // Closing goes through the controller, so the binding above stays in charge.
        closePolicy: Popup.NoAutoClose
        background: Rectangle { radius: 8; color: Theme.text }
        TapHandler { onTapped: NoticeController.hideCurrentSnackBar() }
        Label {
            id: snackText
            objectName: "snackBarText"
            width: Math.min(implicitWidth, root.width - 72)
            wrapMode: Text.Wrap
            text: NoticeController.snackBarText
            color: Theme.background
        }
    }
}
