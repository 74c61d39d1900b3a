import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import Halcyra

// The paginated list view from our module against the real service: the first page shows,
// scrolling to the end loads every further page, and the list ends with no footer.
TestCase {
    id: testCase
    name: "PaginatedListView"
    when: windowShown
    width: 400
    height: 600

    // Each list in a window of its own, shown, as a screen would hold it.
    Component {
        id: windowComponent
        Window {
            property alias list: list
            width: 400
            height: 600
            visible: true
            PaginatedListView {
                id: list
                anchors.fill: parent
                pagedModel: PagedListModel { family: "searchResults"; key: "Archive Radio"; emptyText: "No stations found" }
                itemDelegate: Label {
                    required property var item
                    width: ListView.view.width
                    height: 40
                    text: item.name
                }
            }
        }
    }

    function createList() {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window !== null, windowComponent.errorString())
        return window.list
    }

    function scrollToEnd(list) {
        list.positionViewAtEnd()
        list.contentY = list.contentHeight + list.originY - list.height
    }

    function test_scrollingToTheEndLoadsEveryPage() {
        const list = createList()
        tryCompare(list.pagedModel, "loading", false, 20000)
        compare(list.count, 50)
        compare(list.pagedModel.hasMore, true)
        for (let pages = 0; pages < 5 && list.pagedModel.hasMore; ++pages) {
            scrollToEnd(list)
            tryVerify(() => !list.pagedModel.loadingMore, 20000)
        }
        compare(list.count, 120)
        compare(list.pagedModel.hasMore, false)
        // The list is complete: what follows the items is its trailing rows (none here).
        compare(list.pagedModel.footer, PagedListModel.TrailingRows)
        compare(list.pagedModel.error, "")
        const message = findChild(list.headerItem, "listMessage")
        compare(message.visible, false)
    }

    function test_anEmptyResultShowsTheEmptyText() {
        const list = createList()
        list.pagedModel.key = "no station is called this"
        tryCompare(list.pagedModel, "loading", false, 20000)
        compare(list.count, 0)
        const message = findChild(list.headerItem, "listMessage")
        verify(message.visible)
        compare(message.text, "No stations found")
    }
}
