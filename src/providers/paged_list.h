#pragma once

#include "core/errors.h"
#include "core/notifier.h"
#include "paged_list_access.h"
#include "paged_state.h"

#include <QPointer>
#include <qcorotask.h>

#include <functional>

namespace halcyra {

// Loads a long list a page at a time and extends it on request. At most one page request
// runs at a time; failures never leave the controller, they are recorded in the state.
template<typename T>
class PagedListController : public Notifier<PagedState<T>>, public PagedListAccess {
public:
    using PageLoader = std::function<QCoro::Task<QList<T>>(int limit, int offset)>;

    explicit PagedListController(PageLoader loader, int pageSize = 50)
        : m_loader(std::move(loader))
        , m_pageSize(pageSize)
    {
        loadInitial();
    }

    int pageSize() const { return m_pageSize; }
    bool isBusy() const { return m_busy; }

    // Loads the first page; also reloads from scratch.
    QCoro::Task<> loadInitial()
    {
        if (m_busy)
            co_return;
        m_busy = true;
        this->publish(PagedState<T>{});
        QPointer<NotifierBase> self(this);
        std::optional<QList<T>> page;
        std::exception_ptr failure;
        co_await loadPage(m_loader, m_pageSize, 0, page, failure);
        if (!self)
            co_return; // disposed while the page was in flight
        if (page) {
            const bool full = page->size() == m_pageSize;
            this->publish({.items = std::move(*page), .loading = false, .loadingMore = false, .hasMore = full});
        } else {
            this->publish({.items = {}, .loading = false, .loadingMore = false, .hasMore = false, .error = failure});
        }
        m_busy = false;
    }

    // Loads the next page when there may be one and nothing else is loading.
    QCoro::Task<> loadMore()
    {
        if (m_busy || !this->state().hasMore || this->state().loading)
            co_return;
        m_busy = true;
        this->publish(this->state().copyWith({.loadingMore = true, .clearError = true}));
        QPointer<NotifierBase> self(this);
        std::optional<QList<T>> page;
        std::exception_ptr failure;
        co_await loadPage(m_loader, m_pageSize, int(this->state().items.size()), page, failure);
        if (!self)
            co_return;
        if (page) {
            const bool full = page->size() == m_pageSize;
            this->publish(this->state().copyWith(
                {.loadingMore = false, .items = this->state().items + *page, .hasMore = full}));
        } else {
            this->publish(this->state().copyWith({.loadingMore = false, .error = failure}));
        }
        m_busy = false;
    }

    NotifierBase *notifier() override { return this; }
    PagedSummary summary() const override
    {
        const auto &s = this->state();
        return {.itemCount = int(s.items.size()), .loading = s.loading, .loadingMore = s.loadingMore,
                .hasMore = s.hasMore, .hasError = bool(s.error), .errorText = errorText(s.error)};
    }
    QVariant itemAt(int index) const override { return QVariant::fromValue(this->state().items.value(index)); }
    void requestInitial() override { loadInitial(); }
    void requestMore() override { loadMore(); }

private:
    // Static with the loader copied into the frame: the request may outlive the controller.
    static QCoro::Task<> loadPage(PageLoader loader, int limit, int offset, std::optional<QList<T>> &page,
                                  std::exception_ptr &failure)
    {
        try {
            page.emplace(co_await loader(limit, offset));
        } catch (...) {
            failure = std::current_exception();
        }
    }

    PageLoader m_loader;
    int m_pageSize;
    bool m_busy = false;
};

} // namespace halcyra
