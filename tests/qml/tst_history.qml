import QtQuick
import QtQuick.Controls
import QtTest
import Halcyra
import HalcyraTest

// The history page inside the real frame: its rows, what a row's buttons do, clearing, the
// empty list, and the way there from the drawer.
TestCase {
    id: testCase
    name: "History"
    when: windowShown

    property var frame: null
    readonly property string longTitle: "Orchestre Symphonique et Chœurs de la Radio — Symphonie n° 9 en ré mineur, op. 125 « Chorale » : IV. Presto – Allegro assai"
    readonly property string longStation: "Radio Classique Internationale de la Méditerranée et des Pays de la Loire (Haute Qualité 320 kbit/s)"

    function init() {
        TestSupport.clearHistory()
        const component = Qt.createComponent("qrc:/Halcyra/app/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        frame = component.createObject(null, { width: 900, height: 640 })
        verify(frame !== null)
    }

    function cleanup() {
        frame.destroy()
        frame = null
        TestSupport.clearHistory()
        TestSupport.setThemeMode("light")
    }

    function openHistory() {
        frame.openRoute("/history")
        tryCompare(frame.navigator, "depth", 2)
        tryCompare(frame.navigator, "busy", false)
        const screen = frame.navigator.currentItem
        compare(screen.objectName, "HistoryScreen")
        return screen
    }

    function fill() {
        TestSupport.addHistoryEntry("Nils Frahm – Says", "Lofi Demo", 3 * 24 * 60)
        TestSupport.addHistoryEntry(longTitle, longStation, 26 * 60)
        TestSupport.addHistoryEntry("Bonobo – Kerala", "Jazz Demo", 45)
        TestSupport.addHistoryEntry("Daft Punk – Veridis Quo", "Lofi Demo", 2)
    }

    function test_page_data() {
        return [
            { tag: "light, titles", mode: "light", filled: true },
            { tag: "dark, titles", mode: "dark", filled: true },
            { tag: "light, empty", mode: "light", filled: false },
            { tag: "dark, empty", mode: "dark", filled: false },
        ]
    }
    function test_page(data) {
        TestSupport.setThemeMode(data.mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, data.mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
        if (data.filled)
            fill()
        const screen = openHistory()
        const list = findChild(screen, "historyList")
        const empty = findChild(screen, "historyEmpty")
        compare(list.visible, data.filled)
        compare(empty.visible, !data.filled)
        compare(findChild(screen, "clearHistory").enabled, data.filled)
        if (data.filled) {
            compare(list.count, 4)
            tryVerify(() => list.itemAtIndex(2) !== null)
            const longRow = list.itemAtIndex(2)
            compare(findChild(longRow, "historyTitle").text, longTitle)
            // A long title and station are cut inside the row; the buttons stay whole.
            verify(findChild(longRow, "historyTitle").truncated)
            const search = findChild(longRow, "searchTitle")
            verify(search.mapToItem(longRow, search.width, 0).x <= longRow.width)
            compare(findChild(screen, "historyCount").text, "4 titles")
        } else {
            compare(empty.text, "Titles you hear on the radio will show up here.")
        }
        waitForRendering(frame.contentItem)
        grabImage(frame.contentItem).save(TestSupport.screenshotPath("history_" + data.mode + (data.filled ? "" : "_empty")))
    }

    function test_rowButtons() {
        fill()
        const screen = openHistory()
        const list = findChild(screen, "historyList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        mouseClick(findChild(list.itemAtIndex(0), "copyTitle"))
        compare(TestSupport.clipboardText(), "Daft Punk – Veridis Quo — Lofi Demo")
        mouseClick(findChild(list.itemAtIndex(1), "searchTitle"))
        tryVerify(() => TestSupport.lastOpenedUrl() === "https://duckduckgo.com/?q=Bonobo%20%E2%80%93%20Kerala", 2000)
    }

    function test_clearAsksFirst() {
        fill()
        const screen = openHistory()
        mouseClick(findChild(screen, "clearHistory"))
        const dialog = findChild(screen, "clearHistoryDialog")
        tryCompare(dialog, "opened", true)
        dialog.reject()
        compare(findChild(screen, "historyList").count, 4)
        mouseClick(findChild(screen, "clearHistory"))
        tryCompare(dialog, "opened", true)
        dialog.accept()
        tryCompare(findChild(screen, "historyEmpty"), "visible", true)
        compare(findChild(screen, "historyList").count, 0)
    }

    function test_drawerOpensHistory() {
        const home = frame.navigator.currentItem
        mouseClick(findChild(home, "drawerButton"))
        tryCompare(home.drawer, "position", 1)
        mouseClick(findChild(home.drawer.contentItem, "drawerEntry_history"))
        tryCompare(frame.navigator, "depth", 2)
        compare(frame.navigator.currentItem.objectName, "HistoryScreen")
    }
}
