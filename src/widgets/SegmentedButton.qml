pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Halcyra

// One choice out of a few, side by side in one outlined strip: the chosen segment accent
// with black text, the others surface with ink text.
Item {
    id: root
    property var options: []
    // Optional symbol names (NeuIcon), one per option, shown before the text.
    property var icons: []
    property int currentIndex: 0
    signal activated(int index)

    implicitWidth: row.implicitWidth
    implicitHeight: 44

    Row {
        id: row
        anchors.fill: parent
        Repeater {
            model: root.options
            delegate: T.AbstractButton {
                id: segment
                required property int index
                required property string modelData
                objectName: "segment" + index
                readonly property bool selected: index === root.currentIndex
                readonly property string iconName: root.icons.length > index ? root.icons[index] : ""
                width: Math.max(72, content.implicitWidth + 32)
                height: root.height
                focusPolicy: Qt.StrongFocus
                checkable: false
                Accessible.role: Accessible.RadioButton
                Accessible.checked: selected
                onClicked: {
                    root.currentIndex = index
                    root.activated(index)
                }
                contentItem: Item {
                    implicitWidth: content.implicitWidth
                    implicitHeight: content.implicitHeight
                    Row {
                        id: content
                        anchors.centerIn: parent
                        spacing: 8
                        NeuIcon {
                            visible: segment.iconName !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18
                            height: 18
                            name: segment.iconName
                            color: segment.selected ? Theme.onAccent : Theme.ink
                        }
                        Label {
                            id: label
                            anchors.verticalCenter: parent.verticalCenter
                            text: segment.modelData
                            font.pixelSize: 15
                            font.weight: segment.selected ? Font.ExtraBold : Font.DemiBold
                            color: segment.selected ? Theme.onAccent : Theme.ink
                        }
                    }
                }
                background: Rectangle {
                    color: segment.selected ? Theme.accent : Theme.surface
                    Rectangle {
                        anchors.fill: parent
                        color: segment.down ? Theme.pressOverlay : segment.hovered ? Theme.hoverOverlay : "transparent"
                    }
                    // The divider between segments.
                    Rectangle {
                        visible: segment.index > 0
                        width: Theme.outlineWidth
                        height: parent.height
                        color: Theme.ink
                    }
                    Rectangle {
                        visible: segment.visualFocus
                        anchors.fill: parent
                        anchors.margins: 5
                        radius: 3
                        color: "transparent"
                        border.width: 2
                        border.color: segment.selected ? Theme.onAccent : Theme.ink
                    }
                }
            }
        }
    }
    // The outer outline with the style's radius, drawn over the segments' square corners.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -Theme.outlineWidth / 2
        radius: Theme.radius
        color: "transparent"
        border.width: Theme.outlineWidth
        border.color: Theme.ink
    }
}
