import QtQuick
import Halcyra

// The artwork of what plays: the station's favicon (a radio symbol while it loads or when
// it cannot), an episode's image, or for a recording a green box with a music note.
Item {
    id: root
    property int kind: PlayerController.StationFavicon
    property string source
    property color fallbackColor: Theme.ink

    implicitWidth: 36
    implicitHeight: 36

    Image {
        id: image
        objectName: "artworkImage"
        anchors.fill: parent
        visible: root.kind !== PlayerController.RecordingNote && status === Image.Ready
        source: root.kind === PlayerController.RecordingNote ? "" : root.source
        // Decoded at the size shown: a huge favicon costs no more than a small one.
        sourceSize.width: Math.ceil(root.width * 2)
        sourceSize.height: Math.ceil(root.height * 2)
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        // Held by the item, not by Qt's process-wide pixmap cache, which keeps decoded icons
        // until exit (and never frees them); the station list's favicon cache sits on disk.
        cache: false
        smooth: true
    }
    NeuIcon {
        objectName: "artworkFallback"
        anchors.centerIn: parent
        width: parent.width * 0.8
        height: width
        visible: root.kind !== PlayerController.RecordingNote && image.status !== Image.Ready
        name: "radio"
        color: root.fallbackColor
    }
    Item {
        objectName: "recordingArtwork"
        anchors.fill: parent
        visible: root.kind === PlayerController.RecordingNote
        Rectangle {
            x: 2; y: 2
            width: parent.width - 2; height: parent.height - 2
            radius: Theme.radius
            color: "black"
        }
        Rectangle {
            width: parent.width - 2; height: parent.height - 2
            radius: Theme.radius
            color: Theme.positive
            border.width: Theme.outlineWidth
            border.color: "black"
            NeuIcon { anchors.centerIn: parent; width: parent.width * 0.6; height: width; name: "musicNote"; color: "black" }
        }
    }
}
