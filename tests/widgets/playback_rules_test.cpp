/*
 * Table-driven Qt tests of the playback helpers: clock and time-label texts, speed labels and the
 * speed menu's tick mark, scrub track values, seek targets, skip buttons, and the playhead
 * interpolator. Each `_data` slot declares columns with QTest::addColumn and rows with addRow. The
 * slot of the same name fetches each row with QFETCH and compares one helper's output. The
 * interpolator tests drive one PlayheadInterpolator through frame() calls carrying elapsed ticker
 * seconds and sync() calls carrying reported positions, then read seconds(). The order of those
 * calls within a step changes what is shown.
 */
#include "widgets/playback/clock_format.h"
#include "widgets/playback/playhead_interpolator.h"
#include "widgets/playback/scrub_rules.h"
#include "widgets/playback/speed_rules.h"

#include <QTest>

#include <cmath>

using namespace halcyra;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

// QTest columns and QFETCH need these types registered as metatypes, otherwise addColumn cannot
// hold OptionalMs or std::optional<double>.
Q_DECLARE_METATYPE(halcyra::OptionalMs)
Q_DECLARE_METATYPE(std::optional<double>)

// The playback controls' texts and the playhead's run-on, as tables.
class PlaybackRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The two formatters round differently. Plain truncates, while tenths rounds to the nearest
    // tenth and carries into the minute: 59960 ms gives "0:59" but "1:00.0". Tenths never shows
    // hours, so 3723400 ms (1 h 2 min 3.4 s) gives "1:02:03" but "62:03.4".
    void clock_data()
    {
        QTest::addColumn<OptionalMs>("duration");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("tenths");
        // A missing duration reads as zero here, unlike timeLabelText below, which shows dashes
        // for it.
        QTest::addRow("none counts as zero") << OptionalMs() << "0:00" << "0:00.0";
        QTest::addRow("5.3 s") << OptionalMs(5300ms) << "0:05" << "0:05.3";
        QTest::addRow("59 s") << OptionalMs(59s) << "0:59" << "0:59.0";
        QTest::addRow("12:34") << OptionalMs(754s) << "12:34" << "12:34.0";
        QTest::addRow("just under an hour") << OptionalMs(3599s) << "59:59" << "59:59.0";
        QTest::addRow("an hour: hours appear, tenths keep minutes") << OptionalMs(3600s) << "1:00:00" << "60:00.0";
        QTest::addRow("1 h 2 min 3.4 s") << OptionalMs(3723400ms) << "1:02:03" << "62:03.4";
        QTest::addRow("negative as zero") << OptionalMs(-3s) << "0:00" << "0:00.0";
        QTest::addRow("34.5 tenths rounds up") << OptionalMs(3450ms) << "0:03" << "0:03.5";
        QTest::addRow("59.96 s rounds into the next minute") << OptionalMs(59960ms) << "0:59" << "1:00.0";
        QTest::addRow("plain drops the fraction") << OptionalMs(59999ms) << "0:59" << "1:00.0";
        // -40 ms rounds to a negative zero tenth, yet the text carries no minus sign.
        QTest::addRow("-0.04 s rounds to zero") << OptionalMs(-40ms) << "0:00" << "0:00.0";
    }
    // Both formatters are checked on the same duration, so one row pins the plain and tenths forms
    // together.
    void clock()
    {
        QFETCH(OptionalMs, duration);
        QFETCH(QString, plain);
        QFETCH(QString, tenths);
        QCOMPARE(formatClock(duration), plain);
        QCOMPARE(formatClockTenths(duration), tenths);
    }

    // timeLabelText shows "--:--" for a missing duration whichever format flag is passed. 65250 ms
    // with tenths is 1:05.25, which shows as "1:05.3".
    void timeLabel_data()
    {
        QTest::addColumn<OptionalMs>("duration");
        QTest::addColumn<bool>("tenths");
        QTest::addColumn<QString>("text");
        QTest::addRow("no duration") << OptionalMs() << false << "--:--";
        QTest::addRow("no duration, tenths") << OptionalMs() << true << "--:--";
        QTest::addRow("plain") << OptionalMs(65s) << false << "1:05";
        QTest::addRow("tenths") << OptionalMs(65250ms) << true << "1:05.3";
    }
    void timeLabel()
    {
        QFETCH(OptionalMs, duration);
        QFETCH(bool, tenths);
        QFETCH(QString, text);
        QCOMPARE(timeLabelText(duration, tenths), text);
    }

    // speedLabel writes the number without trailing zeros and appends the multiplication sign
    // U+00D7, so 1.0 gives "1×" and 1.25 gives "1.25×".
    void speedText_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("text");
        QTest::addRow("whole") << 1.0 << QStringLiteral("1\u00D7");
        QTest::addRow("two") << 2.0 << QStringLiteral("2\u00D7");
        QTest::addRow("quarter") << 1.25 << QStringLiteral("1.25\u00D7");
        QTest::addRow("half") << 0.5 << QStringLiteral("0.5\u00D7");
        QTest::addRow("three quarters") << 0.75 << QStringLiteral("0.75\u00D7");
    }
    void speedText()
    {
        QFETCH(double, speed);
        QFETCH(QString, text);
        QCOMPARE(speedLabel(speed), text);
    }

    void speedsInOrder()
    {
        // QList equality also compares order, so the speeds must come ascending, in steps of 0.25
        // from 0.5 to 2.0.
        QCOMPARE(playbackSpeeds(), (QList<double>{0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0}));
    }

    // isCurrentSpeed compares with a tolerance. A speed off by 1e-10 after a text round trip still
    // ticks, and so does a floating-point product. The tolerance is smaller than 0.05, since 1.3
    // does not tick 1.25. NaN never ticks.
    void speedCheckMark_data()
    {
        QTest::addColumn<double>("option");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("ticked");
        QTest::addRow("the same speed") << 1.25 << 1.25 << true;
        QTest::addRow("after a round trip through text") << 1.25 << 1.2500000001 << true;
        QTest::addRow("a third, stored as a binary real") << 0.75 << (0.1 * 7.5) << true;
        QTest::addRow("another entry") << 1.5 << 1.25 << false;
        QTest::addRow("a speed between entries ticks none") << 1.25 << 1.3 << false;
        QTest::addRow("a clamped speed the menu does not offer") << 2.0 << 3.0 << false;
        // std::nan("") gives a quiet NaN. Any comparison with it is false, so this row pins that
        // NaN ticks nothing.
        QTest::addRow("not a number") << 1.0 << std::nan("") << false;
    }
    void speedCheckMark()
    {
        QFETCH(double, option);
        QFETCH(double, speed);
        QFETCH(bool, ticked);
        QCOMPARE(isCurrentSpeed(option, speed), ticked);
    }

    // scrubPositionMs turns the reported position into whole milliseconds for the slider, and
    // gives 0 both for no position and for a negative one.
    void scrubPosition_data()
    {
        QTest::addColumn<OptionalMs>("position");
        QTest::addColumn<qint64>("shown");
        QTest::addRow("none is the start") << OptionalMs() << qint64(0);
        QTest::addRow("a position") << OptionalMs(95s) << qint64(95000);
        QTest::addRow("a negative report is the start") << OptionalMs(-20ms) << qint64(0);
    }
    void scrubPosition()
    {
        QFETCH(OptionalMs, position);
        QFETCH(qint64, shown);
        QCOMPARE(scrubPositionMs(position), shown);
    }

    // The tooltip is "Back" or "Forward", then the seconds, then "s". skipHasReadySymbol takes
    // only the seconds: 5, 10 and 30 have a ready symbol, while 15 and 20 are drawn as arrows.
    void skip_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<bool>("ready");
        QTest::addRow("back 30") << 30 << false << "Back 30s" << true;
        QTest::addRow("forward 15: drawn arrow") << 15 << true << "Forward 15s" << false;
        QTest::addRow("forward 5") << 5 << true << "Forward 5s" << true;
        QTest::addRow("back 10") << 10 << false << "Back 10s" << true;
        QTest::addRow("back 20: drawn arrow") << 20 << false << "Back 20s" << false;
    }
    void skip()
    {
        QFETCH(int, seconds);
        QFETCH(bool, forward);
        QFETCH(QString, tooltip);
        QFETCH(bool, ready);
        QCOMPARE(skipTooltip(seconds, forward), tooltip);
        QCOMPARE(skipHasReadySymbol(seconds), ready);
    }

    // With no duration, or a zero one, the track spans 0…1 with nothing played and no seeking,
    // whatever the playhead says. A 1 ms duration already counts: viewEnd is 0.001 s, and the 0.5
    // s playhead is clamped to it. A missing playhead plays from 0, and one past the end is
    // clamped to viewEnd.
    void scrub_data()
    {
        QTest::addColumn<std::optional<double>>("playhead");
        QTest::addColumn<OptionalMs>("duration");
        QTest::addColumn<double>("viewEnd");
        QTest::addColumn<double>("played");
        QTest::addColumn<bool>("canSeek");
        QTest::addRow("no duration: 0…1 track, no seeking") << std::optional<double>(12.0) << OptionalMs() << 1.0 << 0.0 << false;
        QTest::addRow("zero duration is none") << std::optional<double>(0.5) << OptionalMs(0ms) << 1.0 << 0.0 << false;
        QTest::addRow("one millisecond is a duration") << std::optional<double>(0.5) << OptionalMs(1ms) << 0.001 << 0.001 << true;
        QTest::addRow("inside") << std::optional<double>(30.0) << OptionalMs(120s) << 120.0 << 30.0 << true;
        QTest::addRow("past the end is the end") << std::optional<double>(121.5) << OptionalMs(120s) << 120.0 << 120.0 << true;
        QTest::addRow("no playhead is the start") << std::optional<double>() << OptionalMs(120s) << 120.0 << 0.0 << true;
    }
    void scrub()
    {
        QFETCH(std::optional<double>, playhead);
        QFETCH(OptionalMs, duration);
        QFETCH(double, viewEnd);
        QFETCH(double, played);
        QFETCH(bool, canSeek);
        // All three fields come from one call, so each row checks them as a set.
        const ScrubView view = scrubView(playhead, duration);
        QCOMPARE(view.viewEnd, viewEnd);
        QCOMPARE(view.played, played);
        QCOMPARE(view.canSeek, canSeek);
    }

    // Seconds become milliseconds rounded to the nearest whole: 12.3456 s is 12345.6 ms, giving
    // 12346. 0.0004 s is 0.4 ms, giving 0. 59.9995 s is expected to give 60000.
    void seekTargetRoundsToMilliseconds()
    {
        QCOMPARE(seekMillis(12.3456), 12346);
        QCOMPARE(seekMillis(0.0004), 0);
        QCOMPARE(seekMillis(59.9995), 60000);
    }

    // keyboardSeekMillis moves the playhead 5 s and clamps to 0…duration: 2 s back gives 0, and
    // 118 s forward gives 120000 rather than 123000. With no duration it returns no value.
    void keyboardSeek_data()
    {
        QTest::addColumn<std::optional<double>>("playhead");
        QTest::addColumn<OptionalMs>("duration");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<qint64>("target"); // −1: no seek
        QTest::addRow("forward 5 s") << std::optional<double>(30.0) << OptionalMs(120s) << true << qint64(35000);
        QTest::addRow("back 5 s") << std::optional<double>(30.0) << OptionalMs(120s) << false << qint64(25000);
        QTest::addRow("not before the start") << std::optional<double>(2.0) << OptionalMs(120s) << false << qint64(0);
        QTest::addRow("not past the end") << std::optional<double>(118.0) << OptionalMs(120s) << true << qint64(120000);
        QTest::addRow("no duration: no seek") << std::optional<double>(10.0) << OptionalMs() << true << qint64(-1);
    }
    void keyboardSeek()
    {
        QFETCH(std::optional<double>, playhead);
        QFETCH(OptionalMs, duration);
        QFETCH(bool, forward);
        QFETCH(qint64, target);
        // value_or(-1) maps "no seek" to the −1 sentinel, so one qint64 column can describe both
        // outcomes.
        QCOMPARE(keyboardSeekMillis(playhead, duration, forward).value_or(-1), target);
    }

    // Each row: (elapsed seconds at which something happens, what happens) and the shown time.
    void playhead_data()
    {
        // The elapsed and reports lists run in parallel and must be the same length. Worked rows:
        // a 10 s report at ticker 0.0 read at 5.0 shows 11.5, because the run-on stops 1.5 s past
        // the report; at speed 2 it stops 3 s past, showing 13.0. A repeated 10000 report at 0.5
        // leaves the anchor at elapsed 0.0, so 0.8 shows 10.8 rather than 10.3.
        QTest::addColumn<QList<double>>("elapsed");
        QTest::addColumn<QList<qint64>>("reports"); // −1 = a frame only
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("shown");
        QTest::addRow("runs on between reports") << QList<double>{0.0, 0.4} << QList<qint64>{10000, -1} << 1.0 << 10.4;
        QTest::addRow("jumps to each new report") << QList<double>{0.0, 0.9, 1.0} << QList<qint64>{10000, -1, 11050} << 1.0 << 11.05;
        QTest::addRow("stops 1.5 s past the last report") << QList<double>{0.0, 5.0} << QList<qint64>{10000, -1} << 1.0 << 11.5;
        QTest::addRow("at speed 2 runs up to 3 s ahead") << QList<double>{0.0, 5.0} << QList<qint64>{10000, -1} << 2.0 << 13.0;
        QTest::addRow("an unchanged report keeps the anchor") << QList<double>{0.0, 0.5, 0.8} << QList<qint64>{10000, 10000, -1} << 1.0 << 10.8;
    }
    void playhead()
    {
        QFETCH(QList<double>, elapsed);
        QFETCH(QList<qint64>, reports);
        QFETCH(double, speed);
        QFETCH(double, shown);
        PlayheadInterpolator interpolator;
        // Each step calls frame() first and sync() second, so a report is taken at that step's
        // elapsed time. Negative entries are frames only.
        for (int i = 0; i < elapsed.size(); ++i) {
            interpolator.frame(elapsed[i]);
            if (reports[i] >= 0)
                QVERIFY(interpolator.sync(milliseconds(reports[i]), true, speed));
        }
        QVERIFY(interpolator.seconds().has_value());
        QCOMPARE(*interpolator.seconds(), shown);
    }

    // A paused sync returns false and stops the ticker. Later frames, even at 3.0, leave the
    // reported 10.7 in place.
    void pausedShowsTheReportAndStopsTheTicker()
    {
        PlayheadInterpolator interpolator;
        QVERIFY(interpolator.sync(10000ms, true, 1.0));
        interpolator.frame(0.7);
        QVERIFY(!interpolator.sync(10700ms, false, 1.0));
        QVERIFY(!interpolator.ticking());
        interpolator.frame(3.0);
        QCOMPARE(*interpolator.seconds(), 10.7);
        // Without a position there is nothing to show.
        interpolator.sync(std::nullopt, false, 1.0);
        QVERIFY(!interpolator.seconds().has_value());
    }

    // The first ticker reached 4.0 before the pause. After resuming, frame(0.5) shows 11.5, so
    // elapsed is counted from a fresh ticker rather than continued from 4.0.
    void resumingStartsTheTickerFromZero()
    {
        PlayheadInterpolator interpolator;
        interpolator.sync(10000ms, true, 1.0);
        interpolator.frame(4.0);
        interpolator.sync(11000ms, false, 1.0);
        // Resumed at a new position: anchored there, counted on a ticker started afresh.
        QVERIFY(interpolator.sync(11000ms, true, 1.0));
        interpolator.frame(0.5);
        QCOMPARE(*interpolator.seconds(), 11.5);
    }

    // Resuming at the same 10000 ms as the last report does not run on: 0.5 s later it still shows
    // 10.0. The 10400 report arrives after frame(0.5), so it is anchored at ticker 0.5; frame(0.8)
    // then adds 0.3, giving 10.7.
    void resumingAtTheLastReportWaitsForTheNextOne()
    {
        PlayheadInterpolator interpolator;
        interpolator.sync(10000ms, true, 1.0);
        interpolator.frame(0.7);
        interpolator.sync(10000ms, false, 1.0);
        interpolator.sync(10000ms, true, 1.0);
        interpolator.frame(0.5);
        QCOMPARE(*interpolator.seconds(), 10.0);
        interpolator.sync(10400ms, true, 1.0);
        interpolator.frame(0.8);
        QCOMPARE(*interpolator.seconds(), 10.7);
    }
};

// QTEST_MAIN generates main and runs every private slot. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(PlaybackRulesTest)
#include "playback_rules_test.moc"
