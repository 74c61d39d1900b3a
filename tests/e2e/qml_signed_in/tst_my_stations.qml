import QtQuick
import QtQuick.Controls
import QtTest
import Halcyra
import HalcyraTest

// A signed-in listener's own stations in the real frame against the real service: the empty
// tab, stations with long names added through the form, their detail screen and deleting,
// and the form's stream discovery from a website. Pictures of each in light and dark.
TestCase {
    id: testCase
    name: "MyStations"
    when: windowShown

    property var frame: null

    function init() {
        const component = Qt.createComponent("qrc:/Halcyra/app/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        frame = createTemporaryObject(component, testCase, { width: 900, height: 700 })
        verify(frame !== null)
        tryCompare(frame.navigator, "busy", false)
    }

    function cleanup() {
        frame = null
        NoticeController.clearSnackBars()
    }

    function cleanupTestCase() {
        TestSupport.setThemeMode("light")
    }

    function themes_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }

    function showTheme(mode) {
        TestSupport.setThemeMode(mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
    }

    function shot(name) {
        waitForRendering(frame.contentItem)
        grabImage(frame.contentItem).save(TestSupport.screenshotPath(name))
    }

    function home() {
        return frame.navigator.get(0)
    }

    function openMyStations() {
        mouseClick(findChild(home(), "homeTab1"))
        const body = findChild(home(), "MyStationsBody")
        tryCompare(body.model, "loading", false, 20000)
        return body
    }

    function addThroughTheForm(name, url) {
        mouseClick(findChild(home(), "addStationButton"))
        tryCompare(frame.navigator, "depth", 2)
        tryCompare(frame.navigator, "busy", false)
        const screen = frame.navigator.currentItem
        compare(screen.objectName, "StationEditScreen")
        compare(screen.title, "Add Station")
        screen.form.name = name
        screen.form.url = url
        // The button is below the fold of a 700 px window: scrolled into view first.
        const save = findChild(screen, "saveButton")
        let scroller = save.parent
        while (scroller && scroller.contentY === undefined)
            scroller = scroller.parent
        scroller.contentY = Math.max(0, scroller.contentHeight - scroller.height)
        waitForRendering(screen)
        mouseClick(save)
        tryCompare(frame.navigator, "depth", 1, 20000)
        tryCompare(frame.navigator, "busy", false)
    }

    function test_emptyThenLongNamesThenDetailAndDelete_data() { return themes_data() }
    function test_emptyThenLongNamesThenDetailAndDelete(data) {
        showTheme(data.mode)
        const body = openMyStations()
        tryCompare(findChild(body, "myStationsMessage"), "text", "No custom stations yet.\nTap + to add one.")
        compare(findChild(body, "myStationsFilter").visible, false)
        shot("my_stations_empty_" + data.mode)

        addThroughTheForm("The Very Long Named Late Night Harbour Lights Community Radio of the Northern Coast",
                          SignedIn.stationUrl("talk"))
        addThroughTheForm("Kitchen Radio", SignedIn.stationUrl("lofi"))
        tryCompare(findChild(body, "myStationsList"), "count", 2, 20000)
        verify(findChild(body, "myStationsFilter").visible)
        shot("my_stations_long_names_" + data.mode)

        // The filter narrows the list; a filter that matches nothing says so.
        body.model.filterText = "kitchen"
        compare(findChild(body, "myStationsList").count, 1)
        body.model.filterText = "polka"
        compare(findChild(body, "myStationsMessage").text, "No matches")
        body.model.filterText = ""

        // Each station opens its own screen, where it can be deleted.
        for (let left = 2; left > 0; --left) {
            const list = findChild(body, "myStationsList")
            tryVerify(() => findChild(list, "stationTile") !== null)
            mouseClick(findChild(list, "stationTile"))
            tryCompare(frame.navigator, "depth", 2)
            tryCompare(frame.navigator, "busy", false)
            const detail = frame.navigator.currentItem
            compare(detail.objectName, "StationDetailScreen")
            verify(detail.controller.userStation)
            verify(findChild(detail, "editStation").visible)
            const similar = findChild(detail, "similarStations")
            tryCompare(similar.pagedModel, "loading", false, 20000)
            compare(similar.count, 0) // one's own station has none, and that is no error
            if (left === 2)
                shot("station_detail_own_" + data.mode)
            mouseClick(findChild(detail, "deleteStation"))
            tryCompare(detail.deleteDialog, "opened", true)
            compare(detail.controller.deleteQuestion, "Remove \"" + detail.controller.shown.name + "\"?")
            detail.deleteDialog.accept()
            tryCompare(frame.navigator, "depth", 1, 20000)
            tryCompare(frame.navigator, "busy", false)
        }
        tryCompare(findChild(body, "myStationsMessage"), "text", "No custom stations yet.\nTap + to add one.")
    }

    function test_discoveryOffersTheStreamsOfAWebsite_data() { return themes_data() }
    function test_discoveryOffersTheStreamsOfAWebsite(data) {
        showTheme(data.mode)
        openMyStations()
        mouseClick(findChild(home(), "addStationButton"))
        tryCompare(frame.navigator, "depth", 2)
        tryCompare(frame.navigator, "busy", false)
        const screen = frame.navigator.currentItem
        const discover = findChild(screen, "discoverButton")
        compare(discover.enabled, false) // nothing typed yet
        screen.form.homepage = SignedIn.websiteUrl("/radio/")
        verify(discover.enabled)
        mouseClick(discover)
        tryCompare(screen.streamPicker, "opened", true, 60000)
        compare(screen.form.streamChoices.length, 2)
        compare(screen.form.name, "Harbour Lights Radio")
        shot("station_edit_discovered_" + data.mode)
        mouseClick(findChild(screen.streamPicker.contentItem, "streamChoice1"))
        tryCompare(screen.streamPicker, "opened", false)
        compare(screen.form.url, SignedIn.stationUrl("jazz"))
        compare(screen.form.codec, "AAC")
        frame.navigator.pop()
        tryCompare(frame.navigator, "depth", 1)
    }
}
