import QtQuick
import QtTest
import Halcyra

// The real frame, created from the module: every named route opens its screen, and back
// returns home.
TestCase {
    id: testCase
    name: "Frame"
    when: windowShown

    property var frame: null

    function init() {
        const component = Qt.createComponent("qrc:/Halcyra/app/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        frame = component.createObject(null)
        verify(frame !== null)
        tryCompare(frame.navigator, "depth", 1)
    }

    function cleanup() {
        frame.destroy()
        frame = null
    }

    function test_title() {
        compare(frame.title, "Halcyra Radio")
        compare(frame.navigator.currentItem.objectName, "HomeScreen")
    }

    function test_drawerOpensASection() {
        const home = frame.navigator.currentItem
        mouseClick(findChild(home, "drawerButton"))
        tryCompare(home.drawer, "position", 1)
        const entry = findChild(home.drawer.contentItem, "drawerEntry_settings")
        verify(entry !== null)
        entry.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryCompare(frame.navigator, "depth", 2)
        compare(frame.navigator.currentItem.objectName, "SettingsScreen")
    }

    function test_routes_data() {
        return [
            { tag: "about", route: "/about", screen: "AboutScreen" },
            { tag: "history", route: "/history", screen: "HistoryScreen" },
            { tag: "podcasts", route: "/podcasts", screen: "PodcastsScreen" },
            { tag: "recordings", route: "/recordings", screen: "RecordingsScreen" },
            { tag: "settings", route: "/settings", screen: "SettingsScreen" },
        ]
    }

    function test_routes(data) {
        frame.openRoute(data.route)
        tryCompare(frame.navigator, "depth", 2)
        compare(frame.navigator.currentItem.objectName, data.screen)
        frame.navigator.pop(null)
        tryCompare(frame.navigator, "depth", 1)
        compare(frame.navigator.currentItem.objectName, "HomeScreen")
    }
}
