#pragma once

#include <QList>

#include <exception>
#include <optional>

namespace halcyra {

// A list loaded a page at a time. Immutable; changes are published as copies.
template<typename T>
struct PagedState {
    QList<T> items;          // everything loaded so far, in page order
    bool loading = true;     // the first page is being loaded
    bool loadingMore = false;
    bool hasMore = true;     // the last page was full, so more may follow
    std::exception_ptr error; // the failure of the last load

    struct Changes {
        std::optional<bool> loadingMore;
        std::optional<QList<T>> items;
        std::optional<bool> hasMore;
        std::exception_ptr error; // null: keep the current one
        bool clearError = false;
    };

    // `loading` is always kept.
    PagedState copyWith(Changes changes) const
    {
        PagedState next = *this;
        if (changes.loadingMore)
            next.loadingMore = *changes.loadingMore;
        if (changes.items)
            next.items = std::move(*changes.items);
        if (changes.hasMore)
            next.hasMore = *changes.hasMore;
        if (changes.clearError)
            next.error = nullptr;
        else if (changes.error)
            next.error = changes.error;
        return next;
    }

    bool operator==(const PagedState &) const = default;
};

} // namespace halcyra
