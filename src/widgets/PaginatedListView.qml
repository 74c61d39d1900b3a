// No "ComponentBehavior: Bound" here: the ListView builds header and footer in contexts of
// its own, which bound components refuse.
import QtQuick
import QtQuick.Controls
import Halcyra

// A long list that asks for more as it nears its end. What is shown (progress, footer,
// message) is decided by the PagedListModel; this view only lays it out. Rows are built
// lazily by the ListView as they scroll into view, and reused.
ListView {
    id: root

    // The list to show: a PagedListModel (family + key, or a list set from C++).
    required property PagedListModel pagedModel
    // One row per item; it gets `item` (the record) and `index`.
    property Component itemDelegate
    // Optional pieces around the items.
    property Component listHeader
    property Component leadingRows
    property Component itemsHeading
    property Component trailingRows
    // Space around the empty text (and the first page's error).
    property real emptyTextSpacing: 32

    model: pagedModel
    delegate: root.itemDelegate
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    activeFocusOnTab: true
    keyNavigationEnabled: true
    reuseItems: true
    cacheBuffer: 320
    ScrollBar.vertical: ScrollBar { }

    Binding { target: root.pagedModel; property: "hasLeadingRows"; value: root.leadingRows !== null }
    Binding { target: root.pagedModel; property: "hasTrailingRows"; value: root.trailingRows !== null }

    // Near the end (within 400 px) the next page is asked for; the model's guards make
    // repeated calls harmless.
    onContentYChanged: pagedModel.scrolled(contentY - originY, Math.max(0, contentHeight - height))
    onContentHeightChanged: pagedModel.scrolled(contentY - originY, Math.max(0, contentHeight - height))

    header: Column {
        width: root.width
        Loader { width: parent.width; sourceComponent: root.listHeader; active: root.listHeader !== null }
        Loader { width: parent.width; sourceComponent: root.leadingRows; active: root.leadingRows !== null }
        Loader {
            width: parent.width
            sourceComponent: root.itemsHeading
            active: root.itemsHeading !== null && root.pagedModel.showItemsHeading
        }
        Item {
            objectName: "firstPageProgress"
            width: parent.width
            height: visible ? Math.max(160, root.height - y) : 0
            visible: root.pagedModel.progressOnly
            BusyIndicator { anchors.centerIn: parent; running: parent.visible }
        }
        Item {
            width: parent.width
            height: visible ? Math.max(message.implicitHeight + 2 * root.emptyTextSpacing, root.height - y) : 0
            visible: root.pagedModel.showMessage
            Label {
                id: message
                objectName: "listMessage"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 2 * root.emptyTextSpacing)
                visible: root.pagedModel.showMessage
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.ink
                text: root.pagedModel.message
            }
        }
    }

    footer: Item {
        width: root.width
        height: footerContent.height
        Loader {
            id: footerContent
            width: parent.width
            sourceComponent: {
                switch (root.pagedModel.footer) {
                case PagedListModel.RetryButton: return retryFooter
                case PagedListModel.Progress: return progressFooter
                case PagedListModel.TrailingRows: return root.trailingRows
                default: return null
                }
            }
        }
    }

    Component {
        id: retryFooter
        Item {
            height: 80
            Button {
                objectName: "retryLoadingMore"
                anchors.centerIn: parent
                text: "Retry loading more"
                onClicked: root.pagedModel.retry()
            }
        }
    }

    Component {
        id: progressFooter
        Item {
            objectName: "moreProgress"
            height: 64
            BusyIndicator {
                anchors.centerIn: parent
                implicitWidth: 32
                implicitHeight: 32
                running: root.pagedModel.footer === PagedListModel.Progress
            }
        }
    }
}
