/*
 * Tests PagedListController<int> against a FakePages source under virtual time. Building a
 * controller with a loader and a page size requests the first page at once. A pending page arrives
 * only when time->scheduler is advanced by pages->latency. The tests trace the state fields
 * (items, loading, loadingMore, hasMore, error) through the first page, later pages, short and
 * full last pages, failures and retries, reloads, calls made while busy, and disposal. The last
 * test checks the patch rules of PagedState::copyWith on its own.
 */
#include "core/errors.h"
#include "core/virtual_scheduler.h"
#include "providers/paged_list.h"
#include "providers/fake_pages.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;

namespace {

using Controller = PagedListController<int>;
using Calls = QList<QPair<int, int>>;

// Wraps the shared FakePages in a loader. Construction alone issues the first call, recorded as
// the pair (page size, offset 0).
std::unique_ptr<Controller> makeController(const std::shared_ptr<FakePages> &pages, int pageSize)
{
    return std::make_unique<Controller>(pageLoader(pages), pageSize);
}

// Half-open range: range(0, 3) is {0, 1, 2}. The expected items equal range() because FakePages
// serves each index as its own item.
QList<int> range(int from, int to)
{
    QList<int> items;
    for (int i = from; i < to; ++i)
        items.append(i);
    return items;
}

} // namespace

class PagedListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test gets a new virtual clock and a new page source. Nothing arrives until
    // time->scheduler is advanced.
    void init()
    {
        time = std::make_unique<ScopedVirtualTime>();
        pages = std::make_shared<FakePages>();
    }
    // Only the clock needs releasing; init replaces pages on the next run.
    void cleanup() { time.reset(); }

    // Page 100 with total 250 gives 100 items and more may follow. Page 100 with total 100 still
    // reports hasMore, because a full page cannot show that it was the last. Total 37 is short and
    // ends the list, and total 0 gives an empty page.
    void firstPageSetsItemsAndHasMore_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<bool>("expectedHasMore");
        QTest::addRow("full page: more may follow") << 100 << 250 << 100 << true;
        QTest::addRow("exactly one full page: still asks again") << 100 << 100 << 100 << true;
        QTest::addRow("short page ends the list") << 100 << 37 << 37 << false;
        QTest::addRow("empty first page") << 50 << 0 << 0 << false;
    }
    // Until the first page arrives, the state equals a default-constructed PagedState. Advancing
    // by one latency step publishes the items and hasMore.
    void firstPageSetsItemsAndHasMore()
    {
        QFETCH(int, pageSize);
        QFETCH(int, total);
        QFETCH(int, expectedCount);
        QFETCH(bool, expectedHasMore);
        pages->total = total;
        auto list = makeController(pages, pageSize);
        QCOMPARE(list->state(), PagedState<int>{});
        QCOMPARE(pages->calls, (Calls{{pageSize, 0}}));
        time->scheduler.advance(pages->latency);
        QCOMPARE(list->state(), (PagedState<int>{.items = range(0, expectedCount), .loading = false,
                                                 .loadingMore = false, .hasMore = expectedHasMore}));
    }

    // With 137 items and page size 100, the second call at offset 100 returns 37, which is short.
    // That clears hasMore, and the final loadMore sends nothing more.
    void scrollingAsksForTheNextOffsetUntilAShortPage()
    {
        pages->total = 137;
        auto list = makeController(pages, 100);
        time->scheduler.advance(pages->latency);
        list->loadMore();
        QVERIFY(list->state().loadingMore);
        time->scheduler.advance(pages->latency);
        QCOMPARE(list->state().items, range(0, 137));
        QVERIFY(!list->state().hasMore);
        QVERIFY(!list->state().loadingMore);
        list->loadMore(); // the list is complete
        QCOMPARE(pages->calls, (Calls{{100, 0}, {100, 100}}));
    }

    // With 200 items the second page is full, so hasMore stays true. The third call at offset 200
    // returns nothing, which ends the list with 200 items.
    void fullLastPageAllowsOneEmptyRequest()
    {
        pages->total = 200;
        auto list = makeController(pages, 100);
        time->scheduler.advance(pages->latency);
        list->loadMore();
        time->scheduler.advance(pages->latency);
        QVERIFY(list->state().hasMore);
        list->loadMore();
        time->scheduler.advance(pages->latency);
        QCOMPARE(pages->calls, (Calls{{100, 0}, {100, 100}, {100, 200}}));
        QCOMPARE(list->state().items.size(), 200);
        QVERIFY(!list->state().hasMore);
    }

    void requestsWhileBusyAreIgnored_data()
    {
        QTest::addColumn<bool>("duringFirstPage");
        QTest::addRow("scrolling while the first page loads") << true;
        QTest::addRow("scrolling while a later page loads") << false;
    }
    // Neither loadMore nor loadInitial sends a call while a page is in flight. The first row
    // therefore ends with 1 call and 50 items, and the second with 2 calls and 100 items.
    void requestsWhileBusyAreIgnored()
    {
        QFETCH(bool, duringFirstPage);
        pages->total = 500;
        auto list = makeController(pages, 50);
        if (!duringFirstPage) {
            time->scheduler.advance(pages->latency);
            list->loadMore();
        }
        for (int i = 0; i < 5; ++i) {
            time->scheduler.advance(10ms);
            list->loadMore();
            list->loadInitial();
        }
        time->scheduler.advance(pages->latency);
        QCOMPARE(pages->calls.size(), duringFirstPage ? 1 : 2);
        QCOMPARE(list->state().items, range(0, duringFirstPage ? 50 : 100));
        QVERIFY(!list->isBusy());
    }

    // After a failed first page the state has no items, is not loading and has no more pages. The
    // error is kept, so loadMore sends nothing.
    void firstPageFailureIsRecorded()
    {
        pages->total = 10;
        pages->failNext = true;
        auto list = makeController(pages, 50);
        time->scheduler.advance(pages->latency);
        const auto &state = list->state();
        QVERIFY(state.items.isEmpty());
        QVERIFY(!state.loading);
        QVERIFY(!state.hasMore);
        QCOMPARE(errorText(state.error), QStringLiteral("Exception: HTTP 500"));
        list->loadMore(); // nothing more to load after a failed first page
        QCOMPARE(pages->calls.size(), 1);
    }

    // A failed second page keeps items 0..49 and leaves hasMore true. The retry clears the error
    // as it starts and asks for the same offset 50 again, which yields items 0..99.
    void laterFailureKeepsItemsAndRetryAsksSameOffset()
    {
        pages->total = 120;
        auto list = makeController(pages, 50);
        time->scheduler.advance(pages->latency);
        pages->failNext = true;
        list->loadMore();
        time->scheduler.advance(pages->latency);
        QCOMPARE(list->state().items, range(0, 50));
        QVERIFY(list->state().hasMore);
        QVERIFY(!list->state().loadingMore);
        QCOMPARE(errorText(list->state().error), QStringLiteral("Exception: HTTP 500"));

        list->loadMore(); // retry
        QVERIFY(!list->state().error); // cleared as the retry starts
        QVERIFY(list->state().loadingMore);
        time->scheduler.advance(pages->latency);
        QCOMPARE(pages->calls, (Calls{{50, 0}, {50, 50}, {50, 50}}));
        QCOMPARE(list->state().items, range(0, 100));
        QVERIFY(!list->state().error);
    }

    // loadInitial at once resets the state to the default and asks for offset 0 again, so only the
    // first 50 items remain.
    void reloadStartsFromTheFirstPage()
    {
        pages->total = 120;
        auto list = makeController(pages, 50);
        time->scheduler.advance(pages->latency);
        list->loadMore();
        time->scheduler.advance(pages->latency);
        list->loadInitial();
        QCOMPARE(list->state(), PagedState<int>{});
        time->scheduler.advance(pages->latency);
        QCOMPARE(list->state().items, range(0, 50));
        QCOMPARE(pages->calls.last(), (QPair<int, int>{50, 0}));
    }

    void disposalWhileAPageIsInFlightPublishesNothing_data()
    {
        QTest::addColumn<bool>("laterPage");
        QTest::addRow("first page in flight") << false;
        QTest::addRow("later page in flight") << true;
    }
    // The page is still served after the controller is destroyed: served counts 1, or 2 for the
    // later page. stateChanged is never emitted, even once the controller is gone. The connection
    // is made after any earlier page has been published, so those earlier emissions are not
    // counted.
    void disposalWhileAPageIsInFlightPublishesNothing()
    {
        QFETCH(bool, laterPage);
        pages->total = 500;
        auto list = makeController(pages, 50);
        if (laterPage) {
            time->scheduler.advance(pages->latency);
            list->loadMore();
        }
        int published = 0;
        QObject observer;
        connect(list.get(), &NotifierBase::stateChanged, &observer, [&published] { ++published; });
        list.reset();
        time->scheduler.advance(pages->latency); // the page arrives after the controller is gone
        QCOMPARE(pages->served, laterPage ? 2 : 1);
        QCOMPARE(published, 0);
    }

    // The loader throws before it ever suspends. The constructor still records the error
    // "SocketException: offline" and leaves the controller not busy.
    void loaderThatThrowsAtOnceIsRecorded()
    {
        Controller list([](int, int) -> QCoro::Task<QList<int>> { throw SocketError(QStringLiteral("offline")); }, 50);
        QCOMPARE(errorText(list.state().error), QStringLiteral("SocketException: offline"));
        QVERIFY(!list.isBusy());
    }

    // Checks the copyWith rules. An empty patch returns an equal state. Setting loadingMore leaves
    // loading unchanged. clearError wins over an error given in the same patch. An error is set on
    // a default state. items and hasMore are replaced while loading and the error are kept.
    void copyWithKeepsLoadingAndHandlesErrors()
    {
        const auto failure = std::make_exception_ptr(HttpStatusError(404));
        const PagedState<int> base{.items = {1}, .loading = true, .hasMore = true, .error = failure};
        QCOMPARE(base.copyWith({}), base);
        QCOMPARE(base.copyWith({.loadingMore = true}).loading, true);
        QVERIFY(!base.copyWith({.clearError = true}).error);
        QVERIFY(!base.copyWith({.error = std::make_exception_ptr(HttpStatusError(500)), .clearError = true}).error);
        const auto other = std::make_exception_ptr(HttpStatusError(500));
        QCOMPARE(PagedState<int>{}.copyWith({.error = other}).error, other);
        QCOMPARE(base.copyWith({.items = QList<int>{1, 2}, .hasMore = false}),
                 (PagedState<int>{.items = {1, 2}, .loading = true, .hasMore = false, .error = failure}));
    }

private:
    std::unique_ptr<ScopedVirtualTime> time;
    // Shared with the loader, so the tests can read calls and served, and set failNext, after the
    // controller exists.
    std::shared_ptr<FakePages> pages;
};

QTEST_GUILESS_MAIN(PagedListTest)
#include "paged_list_test.moc"
