import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The common frame of a screen: a title bar with a way back, then the content.
Page {
    id: root

    default property alias content: body.data
    readonly property bool canGoBack: StackView.view !== null && StackView.view.depth > 1

    background: Rectangle { color: Theme.background }

    header: ToolBar {
        background: Rectangle { color: Theme.surface }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                visible: root.canGoBack
                text: "\u2190"
                onClicked: root.StackView.view.pop()
            }
            Label {
                text: root.title
                color: Theme.text
                font.pixelSize: 18
                font.bold: true
                Layout.fillWidth: true
                Layout.leftMargin: root.canGoBack ? 0 : 12
            }
        }
    }

    Item {
        id: body
        anchors.fill: parent
    }
}
