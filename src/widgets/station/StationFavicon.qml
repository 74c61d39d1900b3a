pragma ComponentBehavior: Bound
import QtQuick
import Halcyra

// A station's icon, size by size, in a thin rounded frame; the radio symbol when there is no
// address or the image cannot be had. The picture is read from the disk cache and decoded off
// the GUI thread at the size shown, so a large or broken file never holds up a list.
Item {
    id: root
    property string address
    property int size: 40

    implicitWidth: size
    implicitHeight: size

    FaviconSource {
        id: favicon
        address: root.address
    }

    NeuIcon {
        objectName: "faviconFallback"
        anchors.fill: parent
        visible: favicon.fallback || image.status !== Image.Ready
        name: "radio"
        color: Theme.ink
    }

    Image {
        id: image
        objectName: "faviconImage"
        anchors.fill: parent
        anchors.margins: 3
        visible: status === Image.Ready
        source: favicon.source
        sourceSize.width: width
        sourceSize.height: height
        asynchronous: true
        cache: true
        smooth: true
        mipmap: false
        fillMode: Image.PreserveAspectFit
        onStatusChanged: if (status === Image.Error) favicon.imageFailed()
    }

    Rectangle {
        anchors.fill: parent
        visible: image.visible
        color: "transparent"
        radius: 6
        border.width: 1.5
        border.color: Theme.ink
    }
}
