// The service's epoll main loop, installed in this test process as the service installs it:
// timers, socket notifiers and wake-ups behave as Qt's own loops make them behave. Every
// other service test runs it too, through the real binary. The timers here are real (the
// loop is the clock), and short.
#include "app/epoll_event_dispatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using halcyra::server::EpollEventDispatcher;

namespace {

// Both ends of a local stream socket, closed at the end of the test.
struct SocketPair {
    int ends[2] = {-1, -1};
    SocketPair() { QVERIFY2(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "socketpair"); }
    ~SocketPair()
    {
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int i)
    {
        if (ends[i] >= 0)
            ::close(ends[i]);
        ends[i] = -1;
    }
    void send(const char *text) const { QCOMPARE(::write(ends[1], text, qstrlen(text)), qsizetype(qstrlen(text))); }
};

// Runs the loop until done() or the time limit; false when the limit was reached.
bool runUntil(const std::function<bool()> &done, int limitMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

} // namespace

class EventLoopTest : public QObject {
    Q_OBJECT

private slots:
    void theServiceLoopIsInstalled()
    {
        QVERIFY(qobject_cast<EpollEventDispatcher *>(QAbstractEventDispatcher::instance()));
    }

    void timersFireInDeadlineOrder()
    {
        // Deadlines lie 100 ms apart: a loaded, sanitised build can take tens of milliseconds
        // between two registrations, and that must not reorder them.
        QStringList fired;
        QTimer::singleShot(300, this, [&] { fired << QStringLiteral("300"); });
        QTimer::singleShot(100, Qt::PreciseTimer, this, [&] { fired << QStringLiteral("100"); });
        QTimer::singleShot(200, Qt::CoarseTimer, this, [&] { fired << QStringLiteral("200"); });
        QTimer zero;
        zero.setSingleShot(true);
        connect(&zero, &QTimer::timeout, this, [&] { fired << QStringLiteral("0"); });
        zero.start(0);
        QVERIFY(runUntil([&] { return fired.size() == 4; }));
        QCOMPARE(fired, (QStringList{QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300")}));
    }

    void periodicTimerKeepsTickingUntilStoppedInItsHandler()
    {
        QTimer timer;
        int ticks = 0;
        connect(&timer, &QTimer::timeout, this, [&] {
            if (++ticks == 3)
                timer.stop();
        });
        timer.start(5);
        QVERIFY(timer.remainingTime() >= 0 && timer.remainingTime() <= 5);
        const auto listed = QAbstractEventDispatcher::instance()->registeredTimers(&timer);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().interval, 5);
        QVERIFY(runUntil([&] { return !timer.isActive(); }));
        QCOMPARE(ticks, 3);
        QVERIFY(QAbstractEventDispatcher::instance()->registeredTimers(&timer).isEmpty());
    }

    // Two timers due in one turn: the first one's handler deletes the owner of the second,
    // which then must not fire (the sanitizers see a use after free if it does).
    void aTimerStoppedByAnEarlierHandlerOfTheSameTurnDoesNotFire()
    {
        auto second = std::make_unique<QTimer>();
        bool secondFired = false;
        bool firstFired = false;
        second->setSingleShot(true);
        connect(second.get(), &QTimer::timeout, this, [&] { secondFired = true; });
        QTimer first;
        first.setSingleShot(true);
        connect(&first, &QTimer::timeout, this, [&] {
            firstFired = true;
            second.reset();
        });
        first.start(0); // both due at the next turn, the first one first
        second->start(0);
        QVERIFY(runUntil([&] { return firstFired; }));
        QCoreApplication::processEvents();
        QVERIFY(!secondFired);
    }

    void readNotifierFiresAndMayDisableItselfInItsHandler()
    {
        SocketPair pair;
        QSocketNotifier notifier(pair.ends[0], QSocketNotifier::Read);
        int activations = 0;
        connect(&notifier, &QSocketNotifier::activated, this, [&] {
            ++activations;
            notifier.setEnabled(false); // data stays unread: a level-triggered loop would spin
        });
        pair.send("x");
        QVERIFY(runUntil([&] { return activations > 0; }));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(activations, 1);

        notifier.setEnabled(true);
        QVERIFY(runUntil([&] { return activations == 2; }));
    }

    void aNotifierDeletedByAnEarlierHandlerOfTheSameTurnIsNotActivated()
    {
        SocketPair one;
        SocketPair two;
        auto first = std::make_unique<QSocketNotifier>(one.ends[0], QSocketNotifier::Read);
        auto second = std::make_unique<QSocketNotifier>(two.ends[0], QSocketNotifier::Read);
        int activations = 0;
        // Whichever is activated first deletes the other.
        connect(first.get(), &QSocketNotifier::activated, this, [&] {
            ++activations;
            second.reset();
            first->setEnabled(false);
        });
        connect(second.get(), &QSocketNotifier::activated, this, [&] {
            ++activations;
            first.reset();
            second->setEnabled(false);
        });
        one.send("a");
        two.send("b");
        QCoreApplication::processEvents();
        QCOMPARE(activations, 1);
    }

    void writeNotifierAndHangUp()
    {
        SocketPair pair;
        QSocketNotifier writable(pair.ends[0], QSocketNotifier::Write);
        bool wrote = false;
        connect(&writable, &QSocketNotifier::activated, this, [&] {
            wrote = true;
            writable.setEnabled(false);
        });
        QVERIFY(runUntil([&] { return wrote; }));

        // The peer going away wakes the reader, as a QTcpSocket needs to see its disconnect.
        QSocketNotifier readable(pair.ends[0], QSocketNotifier::Read);
        bool hungUp = false;
        connect(&readable, &QSocketNotifier::activated, this, [&] {
            char byte = 0;
            hungUp = ::read(pair.ends[0], &byte, 1) == 0;
            readable.setEnabled(false);
        });
        pair.closeEnd(1);
        QVERIFY(runUntil([&] { return hungUp; }));
    }

    // epoll refuses regular files; the loop reports them ready, as poll() does.
    void aRegularFileIsAlwaysReady()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        QSocketNotifier notifier(file.handle(), QSocketNotifier::Read);
        bool activated = false;
        connect(&notifier, &QSocketNotifier::activated, this, [&] {
            activated = true;
            notifier.setEnabled(false);
        });
        QVERIFY(runUntil([&] { return activated; }, 1000));
    }

    void anotherThreadWakesAWaitingLoop_data()
    {
        QTest::addColumn<bool>("byPostedEvent");
        QTest::newRow("posted event") << true;
        QTest::newRow("loop exit (interrupt)") << false;
    }
    void anotherThreadWakesAWaitingLoop()
    {
        QFETCH(bool, byPostedEvent);
        QEventLoop loop;
        // A far timer keeps the loop from being woken by anything but the other thread.
        QTimer guard;
        guard.setSingleShot(true);
        bool timedOut = false;
        connect(&guard, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        guard.start(10000);
        std::unique_ptr<QThread> other(QThread::create([&loop, byPostedEvent] {
            if (byPostedEvent)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            else
                loop.exit(0);
        }));
        // Started from inside the loop, so that an exit cannot come before exec() begins.
        QTimer::singleShot(0, &loop, [&other] { other->start(); });
        loop.exec();
        other->wait();
        QVERIFY(!timedOut);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication::setEventDispatcher(new EpollEventDispatcher);
    QCoreApplication app(argc, argv);
    EventLoopTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "server_event_loop_test.moc"
