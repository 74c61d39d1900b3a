pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Halcyra

// Home: the station directory arrives with the browse screens; until then, the way to the
// other sections.
ScreenScaffold {
    id: root
    objectName: "HomeScreen"
    title: "Halcyra Radio"

    Row {
        anchors.centerIn: parent
        spacing: 12
        Repeater {
            model: Routes.sections
            delegate: Button {
                required property var modelData
                objectName: "open" + modelData.label
                text: modelData.label
                onClicked: root.ApplicationWindow.window.openRoute(modelData.route)
            }
        }
    }
}
