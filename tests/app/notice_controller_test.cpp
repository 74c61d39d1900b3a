/*
 * Tests NoticeController's two notice channels: a queue of snack bars, each shown for four
 * seconds, and a single banner. snackBars reads a small step language per row. It drives the
 * controller and advances ScopedVirtualTime's scheduler, then checks the shown text, visibility
 * and queue length. Two further slots check the change signals. Repeated replacements each emit
 * and leave no timer behind, while the same banner shown twice emits once.
 */
#include "app/notice_controller.h"

#include "core/virtual_scheduler.h"

#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace std::chrono_literals;

// Steps are "show:text", "replace:text", "hide", "clear", "wait:ms"; after them the snack
// bar shown (empty for none) and how many wait.
class NoticeControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void snackBars_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("waiting");
        QTest::newRow("shown at once") << QStringList{u"show:A"_qs} << u"A"_qs << 0;
        QTest::newRow("still shown just before its time") << QStringList{u"show:A"_qs, u"wait:3999"_qs} << u"A"_qs << 0;
        // The timeout includes 4000 ms: at 3999 ms A is still shown, at 4000 ms it is gone.
        QTest::newRow("gone after four seconds") << QStringList{u"show:A"_qs, u"wait:4000"_qs} << QString() << 0;
        QTest::newRow("a second waits its turn") << QStringList{u"show:A"_qs, u"show:B"_qs} << u"A"_qs << 1;
        // After 4000 ms A goes and B starts its own timer, so 3999 ms more, 7999 ms in all, still
        // shows B.
        QTest::newRow("then gets its own four seconds")
            << QStringList{u"show:A"_qs, u"show:B"_qs, u"wait:4000"_qs, u"wait:3999"_qs} << u"B"_qs << 0;
        QTest::newRow("hide moves to the next") << QStringList{u"show:A"_qs, u"show:B"_qs, u"hide"_qs} << u"B"_qs << 0;
        // Replace shows C at once; B keeps waiting, so one remains queued and A is no longer
        // counted.
        QTest::newRow("replace jumps the queue")
            << QStringList{u"show:A"_qs, u"show:B"_qs, u"replace:C"_qs} << u"C"_qs << 1;
        // After 3000 + 3000 ms C is still up, so replace started a fresh 4 s rather than A's
        // remaining 1 s.
        QTest::newRow("replace restarts the time")
            << QStringList{u"show:A"_qs, u"wait:3000"_qs, u"replace:C"_qs, u"wait:3000"_qs} << u"C"_qs << 0;
        QTest::newRow("clear removes all") << QStringList{u"show:A"_qs, u"show:B"_qs, u"clear"_qs} << QString() << 0;
        // An empty argument shows nothing and queues nothing.
        QTest::newRow("empty text is not shown") << QStringList{u"show:"_qs} << QString() << 0;
    }
    void snackBars()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(int, waiting);
        // Wait steps advance this scheduler rather than real time, so the four-second limits are
        // hit to the millisecond.
        ScopedVirtualTime time;
        NoticeController notices(nullptr);
        for (const QString &step : steps) {
            // section with no end field takes everything after the first colon; it is empty for
            // hide and clear.
            const QString argument = step.section(u':', 1);
            if (step.startsWith(u"show:"))
                notices.showSnackBar(argument);
            else if (step.startsWith(u"replace:"))
                notices.replaceSnackBar(argument);
            else if (step == u"hide")
                notices.hideCurrentSnackBar();
            else if (step == u"clear")
                notices.clearSnackBars();
            else if (step.startsWith(u"wait:"))
                time.scheduler.advance(std::chrono::milliseconds(argument.toInt()));
        }
        QCOMPARE(notices.snackBarText(), shown);
        QCOMPARE(notices.snackBarVisible(), !shown.isEmpty());
        QCOMPARE(notices.queuedSnackBars(), waiting);
    }

    void theSameTextRaisedTwiceIsShownTwice()
    {
        ScopedVirtualTime time;
        NoticeController notices(nullptr);
        QSignalSpy changes(&notices, &NoticeController::snackBarChanged);
        notices.replaceSnackBar(u"Playback failed"_qs);
        notices.replaceSnackBar(u"Playback failed"_qs);
        // Two replacements with the same text both emit snackBarChanged, so a repeated error is
        // seen as new.
        QCOMPARE(changes.size(), 2);
        time.scheduler.advance(4s);
        QVERIFY(!notices.snackBarVisible());
        // The first replacement's timer must not linger once the second has taken over.
        QCOMPARE(time.scheduler.pendingTimers(), 0);
    }

    void oneBannerAtATime()
    {
        NoticeController notices(nullptr);
        QSignalSpy changes(&notices, &NoticeController::bannerChanged);
        notices.showBanner(u"Your session expired. Please sign in again."_qs);
        notices.showBanner(u"Your session expired. Please sign in again."_qs);
        // Unlike snack bars, the same banner text twice emits only once.
        QCOMPARE(changes.size(), 1);
        QVERIFY(notices.bannerVisible());
        notices.hideBanner();
        QVERIFY(!notices.bannerVisible());
        // Hiding emits a second change.
        QCOMPARE(changes.size(), 2);
    }
};

QTEST_GUILESS_MAIN(NoticeControllerTest)
#include "notice_controller_test.moc"
