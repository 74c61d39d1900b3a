import QtQuick
import QtQuick.Controls
import QtTest
import Halcyra
import HalcyraTest

// Dialogs, bottom sheets and snack bars from the module's style, open together for a picture.
TestCase {
    id: testCase
    name: "Popups"
    when: windowShown
    visible: true
    width: 900
    height: 640

    property var page: null
    Component { id: galleryComponent; PopupGallery {} }

    function showTheme(mode) {
        TestSupport.setThemeMode(mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
    }

    function test_overlays_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }
    function test_overlays(data) {
        showTheme(data.mode)
        page = createTemporaryObject(galleryComponent, testCase)
        page.dialog.open()
        page.sheet.open()
        page.snackBar.open()
        tryCompare(page.dialog, "opened", true)
        tryCompare(page.sheet, "position", 1)
        tryCompare(page.snackBar, "opened", true)
        // The style's look: surface dialog with a title of weight 800, accent snack bar with
        // black text, surface sheet with an ink line on top.
        verify(Qt.colorEqual(page.dialog.background.color, Theme.surface))
        compare(page.dialog.header.font.weight, Font.ExtraBold)
        verify(Qt.colorEqual(page.snackBar.background.color, Theme.accent))
        verify(Qt.colorEqual(page.snackBar.contentItem.color, "black"))
        verify(Qt.colorEqual(page.sheet.background.color, Theme.surface))
        compare(page.sheet.edge, Qt.BottomEdge)
        // Keyboard focus on a dialog button shows the ring.
        const ok = page.dialog.standardButton(Dialog.Ok)
        // The buttons sit inside the dialog's card, not across its edge.
        const bottom = ok.mapToItem(page.dialog.background, 0, ok.height)
        verify(bottom.y <= page.dialog.background.height - 8, "buttons overflow the dialog")
        ok.forceActiveFocus(Qt.TabFocusReason)
        verify(findChild(ok.background, "focusRing").visible)
        waitForRendering(page)
        grabImage(testCase).save(TestSupport.screenshotPath("overlays_" + data.mode))
        page.dialog.close()
        page.sheet.close()
        page.snackBar.close()
    }

    function cleanupTestCase() {
        TestSupport.setThemeMode("light")
    }
}
