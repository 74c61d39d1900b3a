import QtQuick
import Halcyra

// An episode row's leading symbol: play, a green filled tick once heard to the end, or
// three bars while it is the episode in the player.
Item {
    id: root
    // "play", "checkCircle" or "equalizer", as the row's rules say.
    property string symbol: "play"

    implicitWidth: 28
    implicitHeight: 28

    NeuIcon {
        objectName: "markPlay"
        anchors.centerIn: parent
        width: 24
        height: 24
        visible: root.symbol === "play"
        name: "play"
        color: Theme.ink
    }
    Rectangle {
        objectName: "markCompleted"
        anchors.centerIn: parent
        width: 22
        height: 22
        radius: 11
        visible: root.symbol === "checkCircle"
        color: Theme.positive
        border.width: 1.5
        border.color: "black"
        NeuIcon { anchors.centerIn: parent; width: 16; height: 16; name: "check"; color: "black" }
    }
    Row {
        objectName: "markNowPlaying"
        anchors.centerIn: parent
        spacing: 3
        visible: root.symbol === "equalizer"
        // Still bars: a moving equalizer would keep the window redrawing while idle.
        Repeater {
            model: [12, 20, 8]
            delegate: Rectangle {
                required property int modelData
                anchors.bottom: parent.bottom
                width: 4
                height: modelData
                radius: 1
                color: Theme.accent
                border.width: 1
                border.color: Theme.ink
            }
        }
    }
}
