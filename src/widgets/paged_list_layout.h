#pragma once

#include "providers/paged_list_access.h"

#include <QString>

namespace halcyra {

// What follows the items of a paged list.
enum class PagedFooter { None, RetryButton, Progress, TrailingRows };

// Which parts of a paged list view are shown for one state of the list.
struct PagedListLayout {
    bool progressOnly = false;     // first page loading: header, leading rows and a progress indicator
    bool showItemsHeading = false;
    PagedFooter footer = PagedFooter::None;
    bool showMessage = false;      // centred message when there is nothing at all
    QString message;               // the empty text, or "Error: " + the error

    bool operator==(const PagedListLayout &) const = default;
};

PagedListLayout pagedListLayout(const PagedSummary &list, bool hasLeadingRows, bool hasTrailingRows,
                                const QString &emptyText);

// Near the end of the scroll range (within 400 logical pixels) the next page is wanted.
bool wantsMoreAt(double scrollOffset, double maxScrollExtent);

} // namespace halcyra
