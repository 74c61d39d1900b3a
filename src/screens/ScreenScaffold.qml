import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// The common frame of a screen: the accent top bar with a way back, then the content.
Page {
    id: root

    default property alias content: body.data
    readonly property bool canGoBack: StackView.view !== null && StackView.view.depth > 1

    background: Rectangle { color: Theme.surface }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            ToolButton {
                objectName: "backButton"
                visible: root.canGoBack
                Accessible.name: "Back"
                contentItem: NeuIcon { name: "back"; color: Theme.onAccent; implicitWidth: 24; implicitHeight: 24 }
                onClicked: root.StackView.view.pop()
            }
            Label {
                text: root.title
                color: Theme.onAccent
                font.pixelSize: 20
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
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
