pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Halcyra

// A dense field for narrowing a list: a filter symbol at its start, a rounded outline, and
// a clear button while it holds text. The list that uses it does the filtering.
TextField {
    id: root
    // Called with the new text on every change; "" after the clear button.
    signal filterChanged(string text)
    property alias hint: root.placeholderText

    objectName: "listFilterField"
    implicitHeight: 40
    topPadding: 6
    bottomPadding: 6
    leftPadding: 40
    rightPadding: clearButton.visible ? 40 : 12
    font.pixelSize: 14
    selectByMouse: true
    onTextChanged: root.filterChanged(text)
    Keys.onEscapePressed: event => {
        event.accepted = root.text.length > 0
        root.clear()
    }

    NeuIcon {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        name: "filter"
        color: Theme.mutedText
    }

    ToolButton {
        id: clearButton
        objectName: "clearFilter"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        padding: 4
        visible: root.text.length > 0
        focusPolicy: Qt.NoFocus
        Accessible.name: "Clear"
        contentItem: NeuIcon { name: "close"; color: Theme.ink; implicitWidth: 18; implicitHeight: 18 }
        onClicked: root.clear()
    }
}
