import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The window's one place for snack bars (bottom) and banners (top). What is shown, for how
// long, and what a banner's buttons do is decided in C++ (NoticeController, SessionPrompts);
// this only draws it and forwards presses.
Item {
    id: root

    // The frame's listeners: playback notices, the session banner, automatic sign-in.
    SessionPrompts {}

    Rectangle {
        objectName: "banner"
        visible: NoticeController.bannerVisible
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: bannerRow.implicitHeight + 20
        color: Theme.surface
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: Theme.outlineWidth
            color: Theme.ink
        }
        RowLayout {
            id: bannerRow
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
            spacing: 12
            NeuIcon {
                visible: NoticeController.bannerIcon !== ""
                name: NoticeController.bannerIcon
                color: Theme.ink
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                objectName: "bannerText"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: NoticeController.bannerText
                color: Theme.text
                font.weight: Font.DemiBold
            }
            Repeater {
                model: NoticeController.bannerActions
                delegate: Button {
                    required property string modelData
                    objectName: "bannerAction_" + modelData
                    text: modelData
                    flat: true
                    onClicked: NoticeController.triggerBannerAction(modelData)
                }
            }
        }
    }

    SnackBar {
        id: snackBar
        objectName: "snackBar"
        parent: root
        text: NoticeController.snackBarText
        visible: NoticeController.snackBarVisible
        // Closing goes through the controller, so the binding above stays in charge.
        closePolicy: Popup.NoAutoClose
        TapHandler { onTapped: NoticeController.hideCurrentSnackBar() }
    }
}
