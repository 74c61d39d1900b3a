import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import Halcyra
import HalcyraTest

// The home screen from our module against the real service and the fake audio player:
// browse, search, open a tag, play from a list and stop from the row; pictures of each in
// light and dark.
TestCase {
    id: testCase
    name: "Home"
    when: windowShown
    width: 900
    height: 700

    Component {
        id: windowComponent
        ApplicationWindow {
            property alias navigator: navigator
            width: 900
            height: 700
            visible: true
            color: Theme.surface
            font.family: Theme.fontFamily
            function openRoute(route) { }
            function openScreen(route, properties) {
                navigator.push(Routes.screenFor(route).toString(), properties)
            }
            StackView {
                id: navigator
                anchors.fill: parent
                initialItem: "qrc:/Halcyra/screens/HomeScreen.qml"
            }
        }
    }

    property var window: null
    property var home: null

    function init() {
        TestSupport.setThemeMode("light")
        window = createTemporaryObject(windowComponent, testCase)
        verify(window !== null, windowComponent.errorString())
        tryVerify(() => window.navigator.currentItem !== null)
        home = window.navigator.currentItem
        compare(home.objectName, "HomeScreen")
        // Keys go to the active window.
        window.requestActivate()
        tryCompare(window, "active", true)
    }

    function cleanup() {
        // Whatever a test left playing ends, so the next one starts from a quiet engine.
        FakePlayer.stopPlayback()
        window = null
        home = null
    }

    function stationList(name) {
        const page = findChild(home, "browsePage" + name)
        verify(page !== null)
        tryVerify(() => page.item !== null)
        return page.item.listView
    }

    function firstTile(parent) {
        return findChild(parent, "stationTile")
    }

    function tileNamed(list, name) {
        const items = list.contentItem.children
        for (let i = 0; i < items.length; ++i)
            if (items[i].objectName === "stationTile" && items[i].station.name === name)
                return items[i]
        return null
    }

    function type(text) {
        for (const c of text)
            keyClick(c)
    }

    function shot(name) {
        waitForRendering(window.contentItem)
        grabImage(window.contentItem).save(TestSupport.screenshotPath(name))
    }

    function themes_data() {
        return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
    }

    function test_topVotedListsTheDirectoryAndItsPlayButtonPlaysThenStops() {
        const list = stationList("topVoted")
        tryVerify(() => list.count > 0, 20000)
        tryVerify(() => firstTile(list) !== null)
        const tile = firstTile(list)
        verify(findChild(tile, "stationName").text.length > 0)

        mouseClick(findChild(tile, "stationAction"))
        const progress = findChild(tile, "stationProgress")
        const action = findChild(tile, "stationAction")
        tryCompare(progress, "active", true)
        compare(action.visible, false)
        tryVerify(() => FakePlayer.openPending())
        verify(FakePlayer.calls().some(call => call.startsWith("open " + tile.station.playUrl)))

        FakePlayer.finishOpen()
        tryCompare(action, "visible", true)
        compare(action.Accessible.name, "Stop")
        mouseClick(action)
        tryCompare(action.Accessible, "name", "Play")
        compare(FakePlayer.calls()[FakePlayer.calls().length - 1], "stop")
    }

    function test_searchShowsTheHintThenResultsAndEscapeCloses() {
        keyClick(Qt.Key_F, Qt.ControlModifier)
        tryCompare(home.controller, "searching", true)
        const field = findChild(home, "searchField")
        tryCompare(field, "activeFocus", true)
        compare(findChild(home, "homeTabs").visible, false)
        const hint = findChild(home, "searchHint")
        verify(hint.visible)
        compare(hint.text, "Type to search stations")

        type("Archive Radio 00")
        tryVerify(() => findChild(home, "searchResultsList") !== null, 5000)
        const results = findChild(home, "searchResultsList")
        tryCompare(results.pagedModel, "loading", false, 20000)
        tryVerify(() => results.count > 0)
        compare(results.pagedModel.key, "Archive Radio 00")
        verify(!hint.visible)

        keyClick(Qt.Key_Escape)
        compare(home.controller.searching, false)
        compare(home.controller.searchText, "")
        verify(findChild(home, "homeTabs").visible)
        home.controller.openSearch()
        verify(findChild(home, "searchHint").visible)
        home.controller.closeSearch()
    }

    function test_aTagOpensItsStationsAndTheyPlayFromThere() {
        mouseClick(findChild(home, "browseTabtags"))
        const tags = stationList("tags")
        tryVerify(() => tags.count > 0, 20000)
        const entryNamed = label => {
            const rows = tags.contentItem.children
            for (let i = 0; i < rows.length; ++i)
                if (rows[i].objectName === "browseEntry" && rows[i].label === label && rows[i].visible)
                    return rows[i]
            return null
        }
        let entry = null
        for (let i = 0; i < tags.count && !entry; i += 4) {
            tags.positionViewAtIndex(i, ListView.Beginning)
            entry = entryNamed("oldies")
        }
        verify(entry !== null, "the tag oldies is listed")
        compare(findChild(entry, "entryCount").text, entry.count)
        verify(Number(entry.count) > 0)
        mouseClick(entry)
        tryCompare(window.navigator, "depth", 2)
        tryCompare(window.navigator, "busy", false)
        const page = window.navigator.currentItem
        compare(page.objectName, "BrowseEntryPage")
        compare(page.title, "oldies")
        const stations = findChild(page, "entryStations")
        tryCompare(stations.pagedModel, "loading", false, 20000)
        verify(stations.count > 0)
        tryVerify(() => tileNamed(stations, "Archive Radio 001") !== null)
        const tile = tileNamed(stations, "Archive Radio 001")
        const subtitle = findChild(tile, "stationSubtitle")
        compare(subtitle.text, "Testonia \u00b7 128 kbps \u00b7 MP3")

        mouseClick(findChild(tile, "stationAction"))
        tryVerify(() => FakePlayer.openPending())
        FakePlayer.finishOpen()
        tryCompare(findChild(tile, "stationAction").Accessible, "name", "Stop")
        mouseClick(findChild(tile, "stationAction"))
        tryCompare(findChild(tile, "stationAction").Accessible, "name", "Play")
        window.navigator.pop()
        tryCompare(window.navigator, "depth", 1)
    }

    function test_tabsShowPlaceholdersAndTheAddButtonOnlyOnMyStations() {
        const add = findChild(home, "addStationButton")
        compare(add.visible, false)
        mouseClick(findChild(home, "homeTab1"))
        compare(home.controller.currentTab, 1)
        verify(findChild(home, "MyStationsBody").visible)
        compare(findChild(home, "myStationsMessage").text, "Log in to manage your custom stations.")
        compare(add.visible, true)
        home.controller.openSearch()
        compare(add.visible, false)
        home.controller.closeSearch()
        mouseClick(findChild(home, "homeTab2"))
        verify(findChild(home, "RecordingsBody").visible)
        compare(findChild(home, "recordingsMessage").text, "Please log in to view recordings.")
        compare(add.visible, false)
        const slot = findChild(home, "playerBarSlot")
        compare(slot.height, slot.children[0].implicitHeight) // the player bar's own height
        verify(findChild(home, "handoffBannerSlot") !== null)
    }

    function test_pictures_data() { return themes_data() }
    function test_pictures(data) {
        TestSupport.setThemeMode(data.mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, data.mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
        const list = stationList("topVoted")
        tryVerify(() => list.count > 0, 20000)
        tryVerify(() => firstTile(list) !== null)
        shot("home_" + data.mode)

        mouseClick(findChild(home, "browseTabtags"))
        const tags = stationList("tags")
        tryVerify(() => tags.count > 0, 20000)
        shot("browse_tags_" + data.mode)

        keyClick(Qt.Key_F, Qt.ControlModifier)
        type("Archive")
        tryVerify(() => findChild(home, "searchResultsList") !== null, 5000)
        const results = findChild(home, "searchResultsList")
        tryCompare(results.pagedModel, "loading", false, 20000)
        tryVerify(() => firstTile(results) !== null)
        shot("search_results_" + data.mode)
        keyClick(Qt.Key_Escape)
        TestSupport.setThemeMode("light")
    }

    function test_aTapOpensTheStationWithItsSimilarStations_data() { return themes_data() }
    function test_aTapOpensTheStationWithItsSimilarStations(data) {
        TestSupport.setThemeMode(data.mode)
        tryVerify(() => Qt.colorEqual(Theme.surface, data.mode === "dark" ? "#1B1B1F" : "#FFFDF5"), 2000)
        const list = stationList("topVoted")
        tryVerify(() => list.count > 0, 20000)
        tryVerify(() => firstTile(list) !== null)
        const tile = firstTile(list)
        mouseClick(tile)
        tryCompare(window.navigator, "depth", 2)
        tryCompare(window.navigator, "busy", false)
        const detail = window.navigator.currentItem
        compare(detail.objectName, "StationDetailScreen")
        compare(FakePlayer.openPending(), false) // a tap opens, it does not play
        compare(findChild(detail, "detailTitle").text, tile.station.name)
        compare(findChild(detail, "editStation").visible, false) // a directory station
        const similar = findChild(detail, "similarStations")
        compare(detail.controller.similarHeading, "More like this")
        tryCompare(similar.pagedModel, "loading", false, 20000)
        verify(similar.count > 0)
        shot("station_detail_" + data.mode)
        window.navigator.pop()
        tryCompare(window.navigator, "depth", 1)
        TestSupport.setThemeMode("light")
    }
}
