import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra

// A window like the app's: a navigator whose first page carries the player bar in its
// bottom slot, and routes opened by name.
ApplicationWindow {
    id: root
    property alias navigator: navigator
    property alias bar: bar

    function openRoute(route: string) {
        const screen = Routes.screenFor(route)
        if (screen.toString() !== "")
            navigator.push(screen.toString())
    }

    width: 900
    height: 680
    visible: true
    color: Theme.surface
    font.family: Theme.fontFamily

    // As the app's frame: views ask for screens through C++.
    Connections {
        target: NavigationRequests
        function onScreenRequested(screen: url, properties: var) {
            navigator.push(screen.toString(), properties)
        }
    }

    StackView {
        id: navigator
        anchors.fill: parent
        initialItem: Page {
            objectName: "listPage"
            background: Rectangle { color: Theme.surface }
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                Label {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: "Stations"
                    color: Theme.mutedText
                }
                Item {
                    objectName: "playerBarSlot"
                    Layout.fillWidth: true
                    Layout.preferredHeight: bar.implicitHeight
                    PlayerBar { id: bar; width: parent.width }
                }
            }
        }
    }
}
