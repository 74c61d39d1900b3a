import QtQuick
import QtQuick.Controls
import Halcyra

// A page with the app's overlays open: a dialog, a bottom sheet and a snack bar.
Rectangle {
    id: root
    width: 900
    height: 640
    color: Theme.surface

    property alias dialog: dialog
    property alias sheet: sheet
    property alias snackBar: snackBar

    Label {
        x: 24
        y: 24
        text: "Station list behind the overlays"
        font.pixelSize: 20
        font.weight: Font.ExtraBold
    }

    Dialog {
        id: dialog
        objectName: "dialog"
        title: "Delete recording?"
        x: (root.width - width) / 2
        y: 90
        width: 420
        modal: false
        standardButtons: Dialog.Cancel | Dialog.Ok
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: "The recording and its waveform are removed from this device."
            font.pixelSize: 16
        }
    }

    BottomSheet {
        id: sheet
        objectName: "sheet"
        modal: false
        interactive: false
        ItemDelegate { width: parent.width; text: "Play next" }
        ItemDelegate { width: parent.width; text: "Add to favourites" }
        ItemDelegate { width: parent.width; text: "Share station" }
    }

    SnackBar {
        id: snackBar
        objectName: "snackBar"
        y: 300
        text: "Recording saved"
    }
}
