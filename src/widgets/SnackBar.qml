import QtQuick
import QtQuick.Controls
import Halcyra

// A floating message at the bottom: accent with black text weight 600, ink outline.
Popup {
    id: root
    property string text
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 24 : 0
    width: Math.min(parent ? parent.width - 32 : 560, Math.max(280, message.implicitWidth + 2 * padding))
    padding: 14
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    background: NeuCard { color: Theme.accent }
    contentItem: Label {
        id: message
        objectName: "snackBarText"
        text: root.text
        wrapMode: Text.Wrap
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: Theme.onAccent
    }
}
