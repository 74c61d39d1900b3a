import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Halcyra

// Play or pause. Raised: an accent card with the symbol; plain: an icon button. While
// loading a spinner takes its place and it cannot be pressed.
T.AbstractButton {
    id: root
    property bool playing: false
    property bool loading: false
    property real size: 40
    property bool raised: false
    // Symbol and spinner colour of the plain form (black on the accent player bar).
    property color color: Theme.ink
    // Whether the spinner turns: only while loading and shown.
    readonly property bool spinning: spin.running

    implicitWidth: size
    implicitHeight: size
    enabled: !loading
    focusPolicy: Qt.StrongFocus
    Accessible.name: PlayPauseTexts.label(root.playing)

    contentItem: Item {
        NeuCard {
            objectName: "raisedFace"
            anchors.fill: parent
            visible: root.raised && !root.loading
            color: Theme.accent
            radius: 0.19 * root.size
        }
        NeuIcon {
            objectName: "symbol"
            anchors.centerIn: parent
            visible: !root.loading
            width: root.raised ? 0.56 * root.size : root.size
            height: width
            name: root.playing ? "pause" : "play"
            color: root.raised ? Theme.onAccent : root.color
        }
        SpinnerArc {
            objectName: "spinner"
            anchors.centerIn: parent
            visible: root.loading
            width: root.raised ? Math.min(root.size, 40) : 18
            height: width
            lineWidth: root.raised ? 3 : 2
            color: root.color
            // Turns only while shown: a hidden spinner must not keep the scene redrawing.
            NumberAnimation on angle {
                id: spin
                running: root.loading && root.visible
                from: 0
                to: 360
                duration: 900
                loops: Animation.Infinite
            }
        }
    }

    background: Rectangle {
        radius: root.raised ? 0.19 * root.size : root.size / 2
        color: root.raised || root.loading ? "transparent"
             : root.down ? Theme.pressOverlay : root.hovered ? Theme.hoverOverlay : "transparent"
        Rectangle {
            visible: root.visualFocus
            anchors.fill: parent
            anchors.margins: -4
            radius: parent.radius + 4
            color: "transparent"
            border.width: 2
            border.color: root.color
        }
    }
}
