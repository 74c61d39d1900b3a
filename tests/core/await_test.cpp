/*
 * Tests the coroutine helpers: nextSignal waiting for one emission, withTimeout, and SingleFlight.
 * QCoro tasks are started and awaited through the test helpers startTask and waitFor. Delays run
 * on ScopedVirtualTime, so limits are reached by advancing its scheduler rather than by sleeping.
 * The small coroutines in the anonymous namespace give a signal source, a delayed value that can
 * fail with SocketError, and a counter of how many times a body started.
 */
#include "core/await_signal.h"
#include "core/errors.h"
#include "core/single_flight.h"
#include "core/virtual_scheduler.h"
#include "core/with_timeout.h"

#include "await_task.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;

namespace {
class Emitter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void ping();
};

QCoro::Task<bool> waitForPing(Emitter *emitter)
{
    // Yields true on the emission and false if the emitter is destroyed first.
    co_return co_await nextSignal(emitter, &Emitter::ping);
}

QCoro::Task<bool> waitForPingWithin(Emitter *emitter, std::chrono::milliseconds limit)
{
    // With a limit, the wait throws TimeoutError when the limit passes without an emission.
    co_return co_await nextSignal(emitter, &Emitter::ping, limit);
}

QCoro::Task<int> valueAfter(std::chrono::milliseconds wait, int value, bool fail = false)
{
    co_await delay(wait);
    if (fail)
        throw SocketError(QStringLiteral("Connection refused"));
    co_return value;
}

QCoro::Task<> countAfter(int *runs, std::chrono::milliseconds wait)
{
    // Counted before the delay, so a second start would show at once.
    ++*runs;
    co_await delay(wait);
}
} // namespace

class AwaitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalWaitEndsOnEmissionOrDestruction()
    {
        auto emitter = std::make_unique<Emitter>();
        auto fired = test::startTask(waitForPing(emitter.get()));
        Q_EMIT emitter->ping();
        Q_EMIT emitter->ping(); // a burst resumes once
        QVERIFY(test::waitFor(fired, 2s));
        QCOMPARE(fired->result(), true);

        auto orphaned = test::startTask(waitForPing(emitter.get()));
        // Destroying the emitter ends the wait with false rather than leaving it pending.
        emitter.reset();
        QVERIFY(test::waitFor(orphaned, 2s));
        QCOMPARE(orphaned->result(), false);
    }

    void signalWaitGivesUpAtItsLimit()
    {
        ScopedVirtualTime time;
        Emitter emitter;
        auto probe = test::startTask(waitForPingWithin(&emitter, 5s));
        time.scheduler.advance(4999ms);
        // processEvents lets any queued resumption run, so done still being false at 4999 ms shows
        // the limit has not fired.
        QCoreApplication::processEvents();
        QVERIFY(!probe->done);
        time.scheduler.advance(1ms);
        QVERIFY(test::waitFor(probe, 2s));
        QVERIFY_THROWS_EXCEPTION(TimeoutError, probe->result());
        // A late emission does nothing to the finished wait.
        Q_EMIT emitter.ping();
        QCoreApplication::processEvents();
    }

    void withTimeoutGivesTheResultTheErrorOrATimeout_data()
    {
        QTest::addColumn<int>("taskMs");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in time") << 100 << false << QStringLiteral("7");
        QTest::newRow("task fails") << 100 << true << QStringLiteral("SocketException: Connection refused");
        // The message holds the 15 s limit as 15000 ms and the "Open" label; the task itself would
        // need 20000 ms.
        QTest::newRow("too slow") << 20000 << false << QStringLiteral("TimeoutException: Open timed out after 15000 ms");
    }
    void withTimeoutGivesTheResultTheErrorOrATimeout()
    {
        QFETCH(int, taskMs);
        QFETCH(bool, fail);
        QFETCH(QString, expected);
        ScopedVirtualTime time;
        auto probe = test::startTask(withTimeout(valueAfter(std::chrono::milliseconds(taskMs), 7, fail), 15s, QStringLiteral("Open")));
        // Advancing exactly the limit settles every row: the 100 ms task completes and the 20000
        // ms one times out.
        time.scheduler.advance(15s);
        QVERIFY(test::waitFor(probe, 2s));
        QString outcome;
        try {
            outcome = QString::number(probe->result());
        } catch (const AppError &error) {
            outcome = error.toString();
        }
        QCOMPARE(outcome, expected);
        time.scheduler.advance(10s); // the abandoned task finishes without harm
        // processEvents lets the abandoned task's resumption run before the slot returns.
        QCoreApplication::processEvents();
    }

    void singleFlightOfVoidSharesOneRun()
    {
        ScopedVirtualTime time;
        SingleFlight<void> flight;
        int runs = 0;
        auto start = [&] { return countAfter(&runs, 1s); };
        auto first = test::startTask(flight.run(start));
        // The second run joins the first while it is still running, so start is called once and
        // runs ends at 1.
        auto second = test::startTask(flight.run(start));
        QVERIFY(flight.isRunning());
        time.scheduler.advance(1s);
        QVERIFY(test::waitFor(first, 2s) && test::waitFor(second, 2s));
        QCOMPARE(runs, 1);
        QVERIFY(!first->failed() && !second->failed());
    }
};

QTEST_GUILESS_MAIN(AwaitTest)
#include "await_test.moc"
