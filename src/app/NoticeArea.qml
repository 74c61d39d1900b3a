import QtQuick
import QtQuick.Controls
import Halcyra

// The window's one place for snack bars (bottom) and banners (top).
Item {
    id: root

    property string bannerText: ""

    function showSnackBar(message: string) {
        snackText.text = message
        snackBar.open()
    }
    function showBanner(message: string) {
        root.bannerText = message
    }
    function hideBanner() {
        root.bannerText = ""
    }

    Rectangle {
        objectName: "banner"
        visible: root.bannerText !== ""
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: bannerLabel.implicitHeight + 24
        color: Theme.surface
        Label {
            id: bannerLabel
            anchors.centerIn: parent
            text: root.bannerText
            color: Theme.text
        }
    }

    Popup {
        id: snackBar
        objectName: "snackBar"
        x: (root.width - width) / 2
        y: root.height - height - 24
        padding: 12
        closePolicy: Popup.CloseOnPressOutside
        background: Rectangle { radius: 8; color: Theme.text }
        Label {
            id: snackText
            color: Theme.background
        }
        Timer {
            running: snackBar.opened
            interval: 4000
            onTriggered: snackBar.close()
        }
    }
}
