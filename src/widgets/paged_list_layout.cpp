/*
 * Decides which parts of a paged list view to show from the list's summary and from whether the
 * view has rows of its own, and when scrolling should ask for another page.
 */
#include "paged_list_layout.h"

namespace halcyra {

namespace {
constexpr double loadMoreDistance = 400;
}

PagedListLayout pagedListLayout(const PagedSummary &list, bool hasLeadingRows, bool hasTrailingRows,
                                const QString &emptyText)
{
    if (list.loading)
        return {.progressOnly = true};
    PagedListLayout layout;
    const bool hasItems = list.itemCount > 0;
    layout.showItemsHeading = hasItems;
    // An error with items keeps them and offers a retry; with nothing at all to show, the error
    // becomes the centred message.
    if (list.hasError && hasItems)
        layout.footer = PagedFooter::RetryButton;
    else if (list.hasMore || list.loadingMore)
        layout.footer = PagedFooter::Progress;
    else
        layout.footer = PagedFooter::TrailingRows;
    if (!hasItems && !hasLeadingRows && !hasTrailingRows) {
        layout.showMessage = true;
        layout.message = list.hasError ? QStringLiteral("Error: ") + list.errorText : emptyText;
    }
    return layout;
}

bool wantsMoreAt(double scrollOffset, double maxScrollExtent)
{
    return scrollOffset >= maxScrollExtent - loadMoreDistance;
}

} // namespace halcyra
