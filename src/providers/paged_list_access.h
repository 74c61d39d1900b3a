#pragma once

#include <QString>
#include <QVariant>

namespace halcyra {

class NotifierBase;

// What a view needs from a paged list, whatever its item type.
struct PagedSummary {
    int itemCount = 0;
    bool loading = true;
    bool loadingMore = false;
    bool hasMore = true;
    bool hasError = false;
    QString errorText; // the error's text form

    bool operator==(const PagedSummary &) const = default;
};

class PagedListAccess {
public:
    virtual ~PagedListAccess() = default;
    // Emits stateChanged on every published state.
    virtual NotifierBase *notifier() = 0;
    virtual PagedSummary summary() const = 0;
    virtual QVariant itemAt(int index) const = 0;
    virtual void requestInitial() = 0;
    virtual void requestMore() = 0;
};

} // namespace halcyra
