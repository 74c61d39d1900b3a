import QtQuick
import QtQuick.Controls
import QtTest
import Halcyra
import HalcyraTest

// The account's views inside the real frame: the drawer signed in and out, the sign-in
// dialog, and the settings screen in both themes.
TestCase {
    id: testCase
    name: "Account"
    when: windowShown

    property var frame: null
    property var drawer: null

    function init() {
        const component = Qt.createComponent("qrc:/Halcyra/app/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        frame = component.createObject(null, { width: 900, height: 640 })
        verify(frame !== null)
        tryCompare(frame.navigator, "depth", 1)
    }

    function cleanup() {
        if (drawer)
            drawer.destroy()
        drawer = null
        frame.destroy()
        frame = null
        TestSupport.signOut()
        TestSupport.setThemeMode("light")
    }

    function openDrawer(section) {
        const component = Qt.createComponent("qrc:/Halcyra/marlowen/widgets/AppDrawer.qml")
        compare(component.status, Component.Ready, component.errorString())
        drawer = component.createObject(frame.contentItem, { section: section, navigator: frame.navigator })
        verify(drawer !== null)
        drawer.open()
        tryCompare(drawer, "opened", true)
    }

    function entry(key) {
        return findChild(drawer.contentItem, "drawerEntry_" + key)
    }

    function test_drawer_data() {
        return [
            { tag: "signed out", signedIn: false },
            { tag: "signed in", signedIn: true },
        ]
    }
    function test_drawer(data) {
        if (data.signedIn)
            TestSupport.signIn("Lis Tener")
        openDrawer("radio")
        const name = findChild(drawer.contentItem, "drawerUserName")
        compare(name.visible, data.signedIn)
        if (data.signedIn)
            compare(name.text, "Lis Tener")
        compare(entry("login") !== null, !data.signedIn)
        compare(entry("logout") !== null, data.signedIn)
        verify(entry("radio").highlighted)
        verify(!entry("podcasts").highlighted)
        grabImage(frame.contentItem).save(TestSupport.screenshotPath(data.signedIn ? "drawer_signed_in" : "drawer_signed_out"))
    }

    function test_drawerOpensRoutes() {
        openDrawer("settings")
        mouseClick(entry("settings"))
        tryCompare(frame.navigator, "depth", 2)
        compare(frame.navigator.currentItem.objectName, "SettingsScreen")
        tryCompare(drawer, "opened", false)
        drawer.open()
        tryCompare(drawer, "opened", true)
        mouseClick(entry("radio")) // home, closing every route above it
        tryCompare(frame.navigator, "depth", 1)
        tryCompare(drawer, "opened", false)
    }

    function test_logoutCancelKeepsSignedIn() {
        TestSupport.signIn("Lis Tener")
        openDrawer("radio")
        mouseClick(entry("logout"))
        const dialog = findChild(drawer, "logoutDialog")
        tryCompare(dialog, "opened", true)
        verify(drawer.opened)
        mouseClick(findChild(dialog.footer, "logoutCancel"))
        tryCompare(dialog, "visible", false)
        verify(drawer.account.signedIn)
        verify(entry("logout") !== null)
    }

    function test_signInDialog() {
        openDrawer("radio")
        mouseClick(entry("login"))
        tryCompare(drawer, "opened", false)
        const dialog = findChild(drawer, "signInDialog")
        tryCompare(dialog, "opened", true)
        verify(drawer.account.signingIn)
        grabImage(frame.contentItem).save(TestSupport.screenshotPath("sign_in_dialog"))
        // Outside clicks do not dismiss it; Cancel does, and the sign-in goes on.
        mouseClick(frame.contentItem, 10, 10)
        verify(dialog.opened)
        mouseClick(findChild(dialog.footer, "signInCancel"))
        tryCompare(dialog, "visible", false)
        verify(drawer.account.signingIn)
        // The browser answers later: the failure still becomes the notice.
        TestSupport.denyLastSignIn()
        tryCompare(drawer.account, "signingIn", false, 10000)
        compare(NoticeController.snackBarText, "Login failed: Exception: Authentication failed: no code received")
    }

    function test_settings_data() {
        return [
            { tag: "light, signed out", mode: "light", signedIn: false },
            { tag: "dark, signed in", mode: "dark", signedIn: true },
        ]
    }
    function test_settings(data) {
        if (data.signedIn)
            TestSupport.signIn("Lis Tener")
        frame.openRoute("/settings")
        tryCompare(frame.navigator, "depth", 2)
        tryCompare(frame.navigator, "busy", false)
        const screen = frame.navigator.currentItem
        const choice = findChild(screen, "themeModeChoice")
        mouseClick(findChild(choice, data.mode === "dark" ? "segment2" : "segment1"))
        tryVerify(() => Qt.colorEqual(Theme.surface, data.mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
        compare(choice.currentIndex, data.mode === "dark" ? 2 : 1)
        compare(findChild(screen, "changePassword").visible, data.signedIn)
        compare(findChild(screen, "signedOutHint").visible, !data.signedIn)
        grabImage(frame.contentItem).save(TestSupport.screenshotPath("settings_" + data.mode))
        // Back to System: exactly one choice stays selected.
        mouseClick(findChild(choice, "segment0"))
        compare(choice.currentIndex, 0)
    }
}
