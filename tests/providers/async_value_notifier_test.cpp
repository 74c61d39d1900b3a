/*
 * Checks AsyncValueNotifier against a FakePages source on virtual time. The tests cover four
 * behaviours: the load starts as soon as the notifier is built, and after the fake latency the
 * state holds either the value or the error text. A reload during a load leaves only the newer
 * result. A notifier destroyed mid-load publishes nothing. Each test owns a ScopedVirtualTime, so
 * nothing finishes until the test advances the scheduler.
 */
#include "core/virtual_scheduler.h"
#include "providers/async_value_notifier.h"
#include "providers/fake_pages.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;

namespace {
using ListNotifier = AsyncValueNotifier<QList<int>>;

// Every notifier loads through servePage on the shared FakePages, so a test can set failNext
// before building it and later read how many pages were served.
std::unique_ptr<ListNotifier> makeNotifier(const std::shared_ptr<FakePages> &pages)
{
    return std::make_unique<ListNotifier>([pages] { return servePage(pages, 50, 0); });
}
} // namespace

class AsyncValueNotifierTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsAtOnceAndHoldsValueOrError_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("expected");
        QTest::addRow("value") << false << "data:3";
        QTest::addRow("error text") << true << "error:Exception: HTTP 500";
    }
    void loadsAtOnceAndHoldsValueOrError()
    {
        QFETCH(bool, fails);
        QFETCH(QString, expected);
        // Virtual time lasts for the test's scope, so the load stays pending until the scheduler
        // is advanced.
        ScopedVirtualTime time;
        auto pages = std::make_shared<FakePages>(FakePages{.total = 3, .failNext = fails});
        auto notifier = makeNotifier(pages);
        QVERIFY(notifier->state().isLoading());
        // Advancing by exactly the fake latency lets the pending load finish.
        time.scheduler.advance(pages->latency);
        const auto &state = notifier->state();
        // Both outcomes fold into one string, "data:" plus the list size or "error:" plus the
        // error text, so one expected column covers the value row and the failing row.
        QCOMPARE(state.hasValue() ? QStringLiteral("data:") + QString::number(state.value().size())
                                  : QStringLiteral("error:") + state.errorText(),
                 expected);
    }

    void reloadWhileLoadingKeepsOnlyTheLatestResult()
    {
        ScopedVirtualTime time;
        auto pages = std::make_shared<FakePages>(FakePages{.total = 3, .failNext = true});
        auto notifier = makeNotifier(pages);
        time.scheduler.advance(100ms);
        notifier->reload(); // the first (failing) load is still in flight
        time.scheduler.advance(pages->latency);
        // failNext made the first load fail, yet the state holds a value: only the reload's result
        // was published.
        QVERIFY(notifier->state().hasValue());
        // Two pages served shows the superseded load still ran to its end at the source.
        QCOMPARE(pages->served, 2);
    }

    void destroyedWhileLoadingPublishesNothing()
    {
        ScopedVirtualTime time;
        auto pages = std::make_shared<FakePages>(FakePages{.total = 3});
        auto notifier = makeNotifier(pages);
        int published = 0;
        QObject observer;
        connect(notifier.get(), &NotifierBase::stateChanged, &observer, [&published] { ++published; });
        // The notifier is destroyed before the latency passes, so the load is still in flight.
        notifier.reset();
        time.scheduler.advance(pages->latency);
        // The source still served its page, but the stateChanged counter shows no state reached a
        // listener.
        QCOMPARE(pages->served, 1);
        QCOMPARE(published, 0);
    }
};

QTEST_GUILESS_MAIN(AsyncValueNotifierTest)
#include "async_value_notifier_test.moc"
