/*
 * Checks the virtual scheduler's timer order, cancellation, repetition, coroutine delays and wall
 * clock, then checks that the real scheduler fires Qt timers. Each test drives time by hand with
 * advance on a ScopedVirtualTime, except the last, which spins the event loop.
 */
#include "core/scheduler.h"
#include "core/virtual_scheduler.h"

#include "await_task.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;

class SchedulerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timersFireInDueOrder()
    {
        ScopedVirtualTime time;
        QStringList fired;
        // Handles are kept in variables because a destroyed handle cancels its timer, as the next
        // test shows.
        auto late = time.scheduler.singleShot(300ms, [&] { fired << QStringLiteral("late"); });
        auto early = time.scheduler.singleShot(100ms, [&] { fired << QStringLiteral("early"); });
        auto tie = time.scheduler.singleShot(100ms, [&] { fired << QStringLiteral("tie"); });
        time.scheduler.advance(99ms);
        QVERIFY(fired.isEmpty());
        time.scheduler.advance(1ms);
        // Timers due at the same moment fire in the order they were registered.
        QCOMPARE(fired, (QStringList{QStringLiteral("early"), QStringLiteral("tie")}));
        time.scheduler.advance(1s);
        QCOMPARE(fired.last(), QStringLiteral("late"));
        // 99 + 1 + 1000 milliseconds: advance moves time by the full amount even after the last
        // timer has fired.
        QCOMPARE(time.scheduler.elapsed(), 1100ms);
    }

    void cancelledAndDestroyedTimersDoNotFire()
    {
        ScopedVirtualTime time;
        int fired = 0;
        auto cancelled = time.scheduler.singleShot(10ms, [&] { ++fired; });
        cancelled.cancel();
        {
            auto dropped = time.scheduler.singleShot(10ms, [&] { ++fired; });
        }
        time.scheduler.advance(1s);
        QCOMPARE(fired, 0);
        QVERIFY(!cancelled.isActive());
    }

    void periodicRepeatsUntilCancelled()
    {
        ScopedVirtualTime time;
        int ticks = 0;
        // Declared before the timer starts so the callback can capture it by reference and cancel
        // itself; ten seconds would otherwise give ten ticks.
        TimerHandle handle;
        handle = time.scheduler.periodic(1s, [&] {
            if (++ticks == 3)
                handle.cancel(); // a callback may stop its own timer
        });
        time.scheduler.advance(10s);
        QCOMPARE(ticks, 3);
    }

    void delayResumesAtTheRightVirtualTime()
    {
        ScopedVirtualTime time;
        auto waiter = [](VirtualScheduler *clock) -> QCoro::Task<std::chrono::milliseconds> {
            co_await delay(2500ms);
            co_return clock->elapsed();
        };
        auto probe = test::startTask(waiter(&time.scheduler));
        time.scheduler.advance(2s);
        QVERIFY(!probe->done);
        time.scheduler.advance(1s);
        QVERIFY(probe->done);
        // The coroutine sees 2500ms, its due time, not the 3000ms reached by the end of the second
        // advance.
        QCOMPARE(probe->result(), 2500ms);
    }

    void wallClockFollowsVirtualTime()
    {
        ScopedVirtualTime time;
        const QDateTime start = time.scheduler.now();
        time.scheduler.advance(90s);
        QCOMPARE(start.secsTo(time.scheduler.now()), 90);
        QCOMPARE(time.scheduler.now().timeSpec(), Qt::UTC);
    }

    void realSchedulerFiresQtTimers()
    {
        bool fired = false;
        auto handle = Scheduler::current().singleShot(1ms, [&] { fired = true; });
        // There is no ScopedVirtualTime here, so a real Qt timer fires, and QTRY_VERIFY spins the
        // event loop until it does.
        QTRY_VERIFY(fired);
    }
};

QTEST_GUILESS_MAIN(SchedulerTest)
#include "scheduler_test.moc"
