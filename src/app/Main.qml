pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Halcyra

// The application frame: one window, one navigator, one notice area.
ApplicationWindow {
    id: root

    property alias navigator: navigator
    property alias notices: notices

    // Opens a named route; unknown names are ignored.
    function openRoute(route: string) {
        openScreen(route, {})
    }
    // The same, for a screen that takes properties (a station to show or edit).
    function openScreen(route: string, properties: var) {
        const screen = Routes.screenFor(route)
        if (screen.toString() !== "")
            navigator.push(screen.toString(), properties)
    }

    width: 1100
    height: 720
    minimumWidth: 480
    minimumHeight: 360
    visible: true
    title: "Halcyra Radio"
    locale: Qt.locale("en_US")
    color: Theme.background
    palette.window: Theme.background
    palette.windowText: Theme.text
    palette.base: Theme.surface
    palette.text: Theme.text
    palette.buttonText: Theme.text
    palette.highlight: Theme.accent
    font.family: Theme.fontFamily

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        // StackView takes an address as text.
        initialItem: Routes.home.toString()
        // Keys that no focused control took arrive here: space plays or pauses (a text field
        // or a button keeps its own space), Escape closes the full-screen player.
        focus: true
        Keys.onPressed: (event) => {
            const top = navigator.currentItem
            const action = windowKeys.handleWindowKey(event.key, event.modifiers, top !== null && top.fullScreenPlayer === true)
            if (action === PlayerController.CloseFullScreen)
                navigator.pop()
            event.accepted = action !== PlayerController.NoKeyAction
        }
    }
    PlayerController { id: windowKeys }
    // Views ask for screens through C++ (the player bar, the podcast lists); pushed here.
    Connections {
        target: NavigationRequests
        function onScreenRequested(screen: url, properties: var) {
            navigator.push(screen.toString(), properties)
        }
    }

    NoticeArea {
        id: notices
        anchors.fill: parent
    }
}
