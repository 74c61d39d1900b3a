#pragma once

#include "core/errors.h"
#include "core/scheduler.h"

#include <QList>
#include <QPair>

#include <qcorotask.h>

#include <chrono>
#include <memory>

namespace halcyra::test {

// A page source with a fixed number of items (0, 1, 2 ...) answering after a latency on
// the current scheduler (virtual time in tests). Records every request.
struct FakePages {
    int total = 0;
    std::chrono::milliseconds latency{300};
    QList<QPair<int, int>> calls; // (limit, offset)
    int served = 0;
    bool failNext = false; // the next page fails with "HTTP 500"
};

inline QCoro::Task<QList<int>> servePage(std::shared_ptr<FakePages> pages, int limit, int offset)
{
    pages->calls.append({limit, offset});
    co_await delay(pages->latency);
    ++pages->served;
    if (std::exchange(pages->failNext, false))
        throw HttpStatusError(500);
    QList<int> items;
    for (int i = offset; i < std::min(offset + limit, pages->total); ++i)
        items.append(i);
    co_return items;
}

inline auto pageLoader(const std::shared_ptr<FakePages> &pages)
{
    return [pages](int limit, int offset) { return servePage(pages, limit, offset); };
}

} // namespace halcyra::test
