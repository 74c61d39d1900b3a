import QtQuick
import Halcyra

// A show's or an episode's artwork as a square of `size`: the image, or a light grey square
// with the podcast symbol when there is no address or the image failed to load.
Item {
    id: root
    property string source
    property real size: 52

    readonly property bool placeholder: PodcastScreenRules.artShowsPlaceholder(root.source, image.status === Image.Error)

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Rectangle {
        objectName: "artPlaceholder"
        anchors.fill: parent
        radius: Math.min(Theme.radius, root.size / 8)
        // Light grey in either theme: the symbol reads the same on it.
        color: "#E0E0E0"
        visible: root.placeholder || image.status !== Image.Ready
        NeuIcon {
            anchors.centerIn: parent
            width: root.size / 2
            height: width
            visible: root.placeholder
            name: "podcast"
            color: "#616161"
        }
    }
    Image {
        id: image
        objectName: "artImage"
        anchors.fill: parent
        source: root.source
        visible: status === Image.Ready
        // Decoded at the size drawn (twice, for dense screens), never at the file's size.
        sourceSize.width: Math.ceil(root.size * 2)
        sourceSize.height: Math.ceil(root.size * 2)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: false
        smooth: true
    }
}
