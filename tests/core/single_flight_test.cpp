/*
 * Checks that SingleFlight lets callers who arrive during a run share its result or exception, and
 * that it starts anew once the run ends. It then checks AsyncValue's loading, data and error
 * states. slowValue counts each start, then waits one virtual second before returning or throwing.
 */
#include "core/async_value.h"
#include "core/errors.h"
#include "core/scheduler.h"
#include "core/single_flight.h"
#include "core/virtual_scheduler.h"

#include "await_task.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;

namespace {
QCoro::Task<int> slowValue(int *starts, int value, bool fail)
{
    // Counted at entry, so the total shows how many runs were really launched.
    ++*starts;
    co_await delay(1s);
    if (fail)
        throw AppError(QStringLiteral("renewal failed"));
    co_return value;
}
} // namespace

class SingleFlightTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void concurrentCallersShareOneRun_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addRow("success shared") << false;
        QTest::addRow("failure shared") << true;
    }
    void concurrentCallersShareOneRun()
    {
        QFETCH(bool, fail);
        ScopedVirtualTime time;
        SingleFlight<int> flight;
        int starts = 0;
        auto start = [&] { return slowValue(&starts, 7, fail); };
        auto first = test::startTask(flight.run(start));
        // The second call arrives while the first run is waiting on its delay, so it joins that
        // run instead of calling start again.
        auto second = test::startTask(flight.run(start));
        QVERIFY(flight.isRunning());
        time.scheduler.advance(1s);
        QVERIFY(test::waitFor(first));
        QVERIFY(test::waitFor(second));
        QCOMPARE(starts, 1);
        QVERIFY(!flight.isRunning());
        // A failure reaches every joined caller as the same exception type.
        if (fail) {
            QVERIFY_THROWS_EXCEPTION(AppError, first->result());
            QVERIFY_THROWS_EXCEPTION(AppError, second->result());
        } else {
            QCOMPARE(first->result(), 7);
            QCOMPARE(second->result(), 7);
        }
    }

    void aLaterCallStartsAFreshRun()
    {
        ScopedVirtualTime time;
        SingleFlight<int> flight;
        int starts = 0;
        auto first = test::startTask(flight.run([&] { return slowValue(&starts, 1, false); }));
        time.scheduler.advance(1s);
        QVERIFY(test::waitFor(first));
        // The first run has finished, so this call launches its own function and gets its value,
        // 2.
        auto second = test::startTask(flight.run([&] { return slowValue(&starts, 2, false); }));
        time.scheduler.advance(1s);
        QVERIFY(test::waitFor(second));
        QCOMPARE(second->result(), 2);
        QCOMPARE(starts, 2);
    }

    void asyncValueStates()
    {
        const auto loading = AsyncValue<int>::loading();
        const auto data = AsyncValue<int>::data(3);
        const auto error = AsyncValue<int>::error(std::make_exception_ptr(HttpStatusError(500)));
        QVERIFY(loading.isLoading() && !loading.hasValue() && !loading.hasError());
        QVERIFY(data.hasValue() && data.value() == 3);
        QVERIFY(error.hasError());
        // The error text uses the same "Exception: HTTP" form as HttpStatusError's toString.
        QCOMPARE(error.errorText(), QStringLiteral("Exception: HTTP 500"));
        // The error keeps its class, so a screen can tell failures apart.
        QVERIFY(error.errorIs<HttpStatusError>() && error.errorIs<AppError>());
        QVERIFY(!error.errorIs<TimeoutError>());
        QVERIFY(!data.errorIs<AppError>());
        // Data values compare equal only when the contained values match.
        QVERIFY(data == AsyncValue<int>::data(3));
        QVERIFY(!(data == AsyncValue<int>::data(4)));
    }
};

QTEST_GUILESS_MAIN(SingleFlightTest)
#include "single_flight_test.moc"
