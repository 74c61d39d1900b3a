import QtQuick
import QtQuick.Controls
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

    Component {
        id: listComponent
        PaginatedListView {
            width: 400
            height: 600
            pagedModel: PagedListModel { family: "searchResults"; key: "Archive Radio"; emptyText: "No stations found" }
            itemDelegate: Label {
                required property var item
                width: ListView.view.width
                height: 40
                text: item.name
            }
        }
    }

    function scrollToEnd(list) {
        list.positionViewAtEnd()
        list.contentY = list.contentHeight + list.originY - list.height
    }

    function test_scrollingToTheEndLoadsEveryPage() {
        const list = createTemporaryObject(listComponent, testCase)
        verify(list !== null)
        tryCompare(list.pagedModel, "loading", false, 20000)
        compare(list.count, 50)
        compare(list.pagedModel.hasMore, true)
        for (let pages = 0; pages < 5 && list.pagedModel.hasMore; ++pages) {
            scrollToEnd(list)
            tryVerify(() => !list.pagedModel.loadingMore, 20000)
        }
        compare(list.count, 120)
        compare(list.pagedModel.hasMore, false)
        compare(list.pagedModel.footer, PagedListModel.NoFooter)
        compare(list.pagedModel.error, "")
        const message = findChild(list.headerItem, "listMessage")
        compare(message.visible, false)
    }

    function test_anEmptyResultShowsTheEmptyText() {
        const list = createTemporaryObject(listComponent, testCase)
        list.pagedModel.key = "no station is called this"
        tryCompare(list.pagedModel, "loading", false, 20000)
        compare(list.count, 0)
        const message = findChild(list.headerItem, "listMessage")
        verify(message.visible)
        compare(message.text, "No stations found")
    }
}
