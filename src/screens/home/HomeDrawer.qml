pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Halcyra

// The side drawer of the home screen: the app's other sections. Stands in until the account
// drawer takes its place.
Drawer {
    id: root
    // Asks the frame to open a named route.
    signal routeChosen(string route)

    objectName: "homeDrawer"
    width: Math.min(300, parent ? parent.width * 0.8 : 300)

    ListView {
        anchors.fill: parent
        anchors.topMargin: 12
        model: Routes.sections
        activeFocusOnTab: true
        keyNavigationEnabled: true
        delegate: ItemDelegate {
            required property var modelData
            objectName: "drawer" + modelData.label
            width: ListView.view.width
            text: modelData.label
            onClicked: {
                root.close()
                root.routeChosen(modelData.route)
            }
        }
    }
}
