pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Halcyra

// The trailing element of an episode row: download, progress with cancel, downloaded (press
// to delete, after asking), failed (press to retry). Every text and decision comes from
// EpisodeDownloadControl.
T.AbstractButton {
    id: root
    required property var episode
    required property var show
    property real size: 36
    // What the glyph, label and tooltip say; for tests and the row's accessibility.
    readonly property alias control: control

    objectName: "episodeDownloadButton"
    implicitWidth: size
    implicitHeight: size
    focusPolicy: Qt.StrongFocus
    Accessible.name: control.toolTip
    ToolTip.visible: hovered || visualFocus
    ToolTip.delay: 600
    ToolTip.text: control.toolTip

    EpisodeDownloadControl {
        id: control
        episode: root.episode
        show: root.show
    }

    onClicked: {
        if (control.action === EpisodeDownloadControl.OfferDelete)
            deleteMenu.popup(root, 0, root.height)
        else
            control.press()
    }

    contentItem: Item {
        DownloadGlyph {
            objectName: "glyph"
            anchors.centerIn: parent
            width: 0.67 * root.size
            height: width
            kind: control.state
            progress: control.progress
            color: Theme.ink
            accent: Theme.accent
        }
    }

    Menu {
        id: deleteMenu
        objectName: "deleteMenu"
        MenuItem {
            objectName: "deleteItem"
            text: control.deleteLabel
            onTriggered: control.deleteDownload()
        }
    }
}
