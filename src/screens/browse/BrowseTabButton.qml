import QtQuick
import QtQuick.Templates as T
import Halcyra

// A browse tab: a 14 px label, weight 900 when selected and 700 otherwise, with a 4 px ink
// underline under the label only, 6 px above the bottom of the bar.
T.TabButton {
    id: control
    implicitWidth: label.implicitWidth + leftPadding + rightPadding
    implicitHeight: 44
    leftPadding: 14
    rightPadding: 14
    focusPolicy: Qt.StrongFocus

    contentItem: Item {
        Text {
            id: label
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -3
            text: control.text
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: control.checked ? Font.Black : Font.Bold
            color: Theme.ink
        }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: 4
            radius: 8
            color: control.down ? Theme.pressOverlay : control.hovered ? Theme.hoverOverlay : "transparent"
            border.width: control.visualFocus ? 2 : 0
            border.color: Theme.ink
        }
        Rectangle {
            objectName: "tabUnderline"
            visible: control.checked
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            width: label.implicitWidth
            height: 4
            radius: 2
            color: Theme.ink
        }
    }
}
