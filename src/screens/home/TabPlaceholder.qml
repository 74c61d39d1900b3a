import QtQuick
import QtQuick.Controls
import Halcyra

// A tab whose content is not here yet: its title and a short note.
Item {
    id: root
    property string title
    property string note

    Column {
        anchors.centerIn: parent
        width: Math.min(root.width - 48, 420)
        spacing: 8
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            font.pixelSize: 22
            font.weight: Font.ExtraBold
            elide: Text.ElideRight
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.note
            color: Theme.mutedText
            font.pixelSize: 15
        }
    }
}
