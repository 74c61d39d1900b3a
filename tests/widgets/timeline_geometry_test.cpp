/*
 * Tests the timeline's pure helpers without a widget. Covered are mapping x to time, track height,
 * choosing a marker to drag or falling back to a seek, waveform amplitudes and bar counts, ruler
 * intervals and tick labels, and keyboard parts and targets. view() builds scenes with only their
 * time range set. Draggable markers report through Calls, which logs each callback as "name@time"
 * so both order and values can be compared. Gestures keeps state between calls: grab chooses a
 * target and calls it at once, apply moves it, release ends it, and cancel forgets it.
 */
#include "widgets/playback/timeline_geometry.h"
#include "widgets/playback/timeline_keys.h"

#include <QTest>

using namespace halcyra;
using namespace halcyra::timeline;

namespace {
// Only the time range is set; height, ruler and markers keep their defaults.
TimelineScene view(double start, double end)
{
    TimelineScene scene;
    scene.viewStart = start;
    scene.viewEnd = end;
    return scene;
}

// Records which callbacks a gesture called, in order.
struct Calls {
    // Entries use QString::number's default formatting, so 100.0 logs as "100" and 10.3 as "10.3".
    QStringList log;
    std::function<void(double)> record(const QString &name)
    {
        // The callback captures this, so the Calls object must outlive every marker holding it.
        // Each test keeps it on its own stack for its whole body.
        return [this, name](double t) { log.append(name + u'@' + QString::number(t)); };
    }
};

// A handle marker whose drag logs under name and whose drag end logs under name plus " end".
TimelineMarker draggable(double time, Calls &calls, const QString &name)
{
    return {.time = time, .style = MarkerStyle::handle, .color = Qt::red, .draggable = true,
            .onDrag = calls.record(name), .onDragEnd = calls.record(name + QStringLiteral(" end"))};
}
} // namespace

// The timeline's pure parts: time from x, grabbing, keys, amplitudes, the ruler's interval and labels.
class TimelineGeometryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Over a 400 px box, time is start + x / 400 × span, clamped to the view: x 200 over 10…20
    // gives 15, and x below 0 or past 400 gives the edges. An empty view returns its start.
    void timeFromX_data()
    {
        QTest::addColumn<double>("viewStart");
        QTest::addColumn<double>("viewEnd");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("time");
        QTest::addRow("left edge") << 10.0 << 20.0 << 0.0 << 10.0;
        QTest::addRow("middle") << 10.0 << 20.0 << 200.0 << 15.0;
        QTest::addRow("left of the box is the start") << 10.0 << 20.0 << -50.0 << 10.0;
        QTest::addRow("right of the box is the end") << 10.0 << 20.0 << 999.0 << 20.0;
        QTest::addRow("empty view gives its start") << 7.0 << 7.0 << 300.0 << 7.0;
    }
    void timeFromX()
    {
        QFETCH(double, viewStart);
        QFETCH(double, viewEnd);
        QFETCH(double, x);
        QFETCH(double, time);
        QCOMPARE(timeline::timeFromX(view(viewStart, viewEnd), x, 400), time);
    }

    void emptyViewUsesASpanOfOne()
    {
        // An empty view is treated as spanning 1 s, which avoids a division by zero. xOf at 5.5
        // over 5…5 is then 0.5 / 1 × 400 = 200.
        QCOMPARE(span(view(5, 5)), 1.0);
        QCOMPARE(xOf(view(5, 5), 5.5, 400), 200.0);
    }

    void trackLeavesRoomForTheRuler()
    {
        TimelineScene scene = view(0, 1);
        scene.height = 64;
        QCOMPARE(trackHeight(scene), 64.0);
        scene.showRuler = true;
        // Showing the ruler takes 20 px from the track: 64 becomes 44.
        QCOMPARE(trackHeight(scene), 44.0);
    }

    // The view 0…100 is drawn 100 px wide, so 1 px is 1 s. A marker within 24 px is grabbed, and
    // at 25 px the grab falls back to the seek callback. The nearest marker wins, and on a tie the
    // later one does. The grab calls onDrag at once with the pointer's time, not the marker's,
    // hence "m0@60".
    void grab_data()
    {
        QTest::addColumn<QList<double>>("markerTimes"); // seconds over 0…100 drawn 100 px wide
        QTest::addColumn<bool>("withSeek");
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("first");
        QTest::addRow("near the marker grabs it") << QList<double>{50} << true << 60.0 << "m0@60";
        QTest::addRow("exactly 24 px away still grabs") << QList<double>{50} << true << 74.0 << "m0@74";
        QTest::addRow("25 px away seeks") << QList<double>{50} << true << 75.0 << "seek@75";
        QTest::addRow("25 px away without a seek does nothing") << QList<double>{50} << false << 75.0 << "";
        QTest::addRow("the nearer of two") << QList<double>{40, 60} << true << 55.0 << "m1@55";
        QTest::addRow("same spot: the later one wins") << QList<double>{50, 50} << true << 50.0 << "m1@50";
        QTest::addRow("equal distance: the later one wins") << QList<double>{40, 60} << true << 50.0 << "m1@50";
    }
    void grab()
    {
        QFETCH(QList<double>, markerTimes);
        QFETCH(bool, withSeek);
        QFETCH(double, x);
        QFETCH(QString, first);
        Calls calls;
        TimelineScene scene = view(0, 100);
        for (int i = 0; i < markerTimes.size(); ++i)
            scene.markers.append(draggable(markerTimes[i], calls, QStringLiteral("m%1").arg(i)));
        Gestures gestures;
        gestures.grab(scene, withSeek ? calls.record(QStringLiteral("seek")) : nullptr, x, 100);
        // value(0) yields an empty string for an empty log, so rows expecting no call compare
        // equal. The size check then ensures exactly one callback ran.
        QCOMPARE(calls.log.value(0), first);
        QCOMPARE(calls.log.size(), first.isEmpty() ? 0 : 1);
    }

    // Neither marker can be grabbed: one is draggable without onDrag, and the other has onDrag but
    // is not draggable. The grab falls back to the seek.
    void markerWithoutDragCallbackIsNeverGrabbed()
    {
        Calls calls;
        TimelineScene scene = view(0, 100);
        scene.markers.append({.time = 50, .style = MarkerStyle::playhead, .color = Qt::red, .draggable = true});
        scene.markers.append({.time = 50, .style = MarkerStyle::handle, .color = Qt::red, .draggable = false,
                              .onDrag = calls.record(QStringLiteral("fixed"))});
        Gestures gestures;
        gestures.grab(scene, calls.record(QStringLiteral("seek")), 50, 100);
        QCOMPARE(calls.log, QStringList{QStringLiteral("seek@50")});
    }

    // apply keeps moving the grabbed marker and clamps x 140 to the view's end, 100. release calls
    // onDragEnd with that last time and resets the target to none.
    void dragThenReleaseEndsWithTheLastTime()
    {
        Calls calls;
        TimelineScene scene = view(0, 100);
        scene.markers.append(draggable(20, calls, QStringLiteral("m")));
        Gestures gestures;
        const auto seek = calls.record(QStringLiteral("seek"));
        gestures.grab(scene, seek, 22, 100);
        gestures.apply(scene, seek, 30, 100);
        gestures.apply(scene, seek, 140, 100);
        gestures.release(scene);
        QCOMPARE(calls.log, (QStringList{QStringLiteral("m@22"), QStringLiteral("m@30"), QStringLiteral("m@100"), QStringLiteral("m end@100")}));
        QCOMPARE(gestures.target(), Gestures::Target::none);
    }

    // A seek has no end callback, so release adds nothing after the seek calls.
    void releasingASeekCallsNothingMore()
    {
        Calls calls;
        TimelineScene scene = view(0, 100);
        Gestures gestures;
        const auto seek = calls.record(QStringLiteral("seek"));
        gestures.grab(scene, seek, 10, 100);
        gestures.apply(scene, seek, 12, 100);
        gestures.release(scene);
        QCOMPARE(calls.log, (QStringList{QStringLiteral("seek@10"), QStringLiteral("seek@12")}));
    }

    // The grab still takes the marker even without a seek callback, logging "m@20". After cancel,
    // neither release nor apply reaches it.
    void cancelledTapForgetsWithoutCallbacks()
    {
        Calls calls;
        TimelineScene scene = view(0, 100);
        scene.markers.append(draggable(20, calls, QStringLiteral("m")));
        Gestures gestures;
        gestures.grab(scene, nullptr, 20, 100);
        gestures.cancel();
        gestures.release(scene);
        gestures.apply(scene, nullptr, 40, 100);
        QCOMPARE(calls.log, QStringList{QStringLiteral("m@20")});
    }

    // In a zero-width view every x maps to its start, for the grab and for the apply alike.
    void dragOnEmptyViewYieldsItsStart()
    {
        Calls calls;
        TimelineScene scene = view(3, 3);
        Gestures gestures;
        const auto seek = calls.record(QStringLiteral("seek"));
        gestures.grab(scene, seek, 10, 100);
        gestures.apply(scene, seek, 90, 100);
        QCOMPARE(calls.log, (QStringList{QStringLiteral("seek@3"), QStringLiteral("seek@3")}));
    }

    // Ten peaks each cover a tenth of the run, centred at 0.05, 0.15 and so on. As the rows show,
    // u and w are the bar's edges as fractions of that run. A bar over 0.15…0.35 touches peaks
    // 1–3, giving a mean of 0.2. A narrow bar at 0.3 lies between the centres of peaks 2 and 3 and
    // interpolates to 0.25. Before the first centre or after the last, the end peak holds. No
    // peaks gives 0.
    void amplitude_data()
    {
        QTest::addColumn<QList<double>>("peaks");
        QTest::addColumn<double>("u");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("amp");
        const QList<double> ten{0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
        QTest::addRow("one bar over all peaks: their mean") << ten << 0.0 << 1.0 << 0.45;
        QTest::addRow("a bar over exactly peaks 2 and 3") << ten << 0.2 << 0.4 << 0.25;
        QTest::addRow("a bar takes every peak it touches") << ten << 0.15 << 0.35 << 0.2;
        QTest::addRow("narrow bar on a peak's centre is that peak") << ten << 0.249 << 0.251 << 0.2;
        QTest::addRow("narrow bar between two peaks interpolates") << ten << 0.299 << 0.301 << 0.25;
        QTest::addRow("narrow bar before the first peak holds it") << ten << 0.0 << 0.01 << 0.0;
        QTest::addRow("narrow bar after the last peak holds it") << ten << 0.99 << 1.0 << 0.9;
        QTest::addRow("no peaks") << QList<double>{} << 0.0 << 1.0 << 0.0;
    }
    void amplitude()
    {
        QFETCH(QList<double>, peaks);
        QFETCH(double, u);
        QFETCH(double, w);
        QFETCH(double, amp);
        QCOMPARE(timeline::amplitude(peaks, u, w), amp);
    }

    // One bar per 3 px, rounded, so 1001 px gives 333.67, rounded to 334. The result is clamped to
    // 8…4096.
    void barCount_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("bars");
        QTest::addRow("one per 3 px") << 300.0 << 100;
        QTest::addRow("rounded") << 1001.0 << 334;
        QTest::addRow("at least 8") << 10.0 << 8;
        QTest::addRow("at most 4096") << 20000.0 << 4096;
    }
    void barCount()
    {
        QFETCH(double, width);
        QFETCH(int, bars);
        QCOMPARE(timeline::barCount(width), bars);
    }

    // A 10 s span in a 50 px box still gets a 5 s interval, two ticks, and a 16 s span in 4000 px
    // gets 1 s, at most 16 ticks. The results here range from 0.1 s up to 3600 s, and 3600 s also
    // holds for spans longer than that.
    void niceInterval_data()
    {
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("interval");
        QTest::addRow("600 px over 300 s: raw 32 s gives 60 s") << 300.0 << 600.0 << 60.0;
        QTest::addRow("narrow box still aims for 2 ticks") << 10.0 << 50.0 << 5.0;
        QTest::addRow("wide box aims for at most 16") << 16.0 << 4000.0 << 1.0;
        QTest::addRow("short view") << 1.0 << 640.0 << 0.1;
        QTest::addRow("longer than every step") << 200000.0 << 640.0 << 3600.0;
        QTest::addRow("exactly a step") << 150.0 << 640.0 << 15.0;
    }
    void niceInterval()
    {
        QFETCH(double, span);
        QFETCH(double, width);
        QFETCH(double, interval);
        QCOMPARE(timeline::niceInterval(span, width), interval);
    }

    // Tenths appear only when the interval is below a second, and hours only from 3600 s.
    // Milliseconds are rounded before formatting, so 59.9996 s shows "1:00".
    void tickLabel_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QString>("label");
        QTest::addRow("75 s at 15") << 75.0 << 15.0 << "1:15";
        QTest::addRow("2.5 s at 0.5") << 2.5 << 0.5 << "0:02.5";
        QTest::addRow("3725 s at 300") << 3725.0 << 300.0 << "1:02:05";
        QTest::addRow("zero") << 0.0 << 1.0 << "0:00";
        QTest::addRow("tenths past ten seconds") << 12.3 << 0.1 << "0:12.3";
        QTest::addRow("hour with tenths") << 3600.2 << 0.2 << "1:00:00.2";
        QTest::addRow("rounding of milliseconds") << 59.9996 << 1.0 << "1:00";
    }
    void tickLabel()
    {
        QFETCH(double, time);
        QFETCH(double, interval);
        QFETCH(QString, label);
        QCOMPARE(formatTick(time, interval), label);
    }

    // seekPart comes first when seeking is enabled. Then come the indexes of the draggable markers
    // in scene order, here 1 and 3; plain markers 0 and 2 are skipped.
    void keyParts_data()
    {
        QTest::addColumn<bool>("seekEnabled");
        QTest::addColumn<QList<int>>("parts");
        QTest::addRow("seek first, then the draggable markers") << true << QList<int>{seekPart, 1, 3};
        QTest::addRow("no seek") << false << QList<int>{1, 3};
    }
    void keyParts()
    {
        QFETCH(bool, seekEnabled);
        QFETCH(QList<int>, parts);
        Calls calls;
        TimelineScene scene = view(0, 600);
        scene.markers = {{.time = 10}, draggable(20, calls, QStringLiteral("a")), {.time = 30},
                         draggable(40, calls, QStringLiteral("b"))};
        QCOMPARE(timeline::keyParts(scene, seekEnabled), parts);
    }

    // With no markers, the seek part starts at the view's start. A marker that cannot be dragged
    // takes over from that, and a playhead-style marker takes precedence over it. Part 0 is the
    // first marker's own time.
    void seekStartsWhereThePositionIsShown()
    {
        Calls calls;
        TimelineScene scene = view(100, 700);
        QCOMPARE(partTime(scene, seekPart), 100.0); // nothing shown: the view's start
        scene.markers = {draggable(150, calls, QStringLiteral("trim")), {.time = 200}};
        QCOMPARE(partTime(scene, seekPart), 200.0); // the marker that cannot be dragged
        scene.markers.append({.time = 300, .style = MarkerStyle::playhead});
        QCOMPARE(partTime(scene, seekPart), 300.0); // a playhead before all
        QCOMPARE(partTime(scene, 0), 150.0);
    }

    // Part 0 is the one draggable marker. Right and Up add a step, while Left and Down take one
    // away, 5 s on a 600 s view. Shift and the page keys move a tenth of the view, 60 s. Home and
    // End go to the view's edges. A shorter view steps finer, 0.3 s on a 30 s view, but never
    // below 0.1 s, and results are clamped to 0…viewEnd. Other keys give no value.
    void keyTarget_data()
    {
        QTest::addColumn<double>("viewEnd");
        QTest::addColumn<double>("at");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<double>("target"); // -1: the key does not move
        QTest::addRow("right: 5 s on a long view") << 600.0 << 250.0 << int(Qt::Key_Right) << false << 255.0;
        QTest::addRow("left") << 600.0 << 250.0 << int(Qt::Key_Left) << false << 245.0;
        QTest::addRow("up is right") << 600.0 << 250.0 << int(Qt::Key_Up) << false << 255.0;
        QTest::addRow("down is left") << 600.0 << 250.0 << int(Qt::Key_Down) << false << 245.0;
        QTest::addRow("shift: a tenth of the view") << 600.0 << 250.0 << int(Qt::Key_Right) << true << 310.0;
        QTest::addRow("page down") << 600.0 << 250.0 << int(Qt::Key_PageDown) << false << 190.0;
        QTest::addRow("page up") << 600.0 << 250.0 << int(Qt::Key_PageUp) << false << 310.0;
        QTest::addRow("home") << 600.0 << 250.0 << int(Qt::Key_Home) << false << 0.0;
        QTest::addRow("end") << 600.0 << 250.0 << int(Qt::Key_End) << false << 600.0;
        QTest::addRow("a short view steps finer") << 30.0 << 10.0 << int(Qt::Key_Right) << false << 10.3;
        QTest::addRow("never below a tenth of a second") << 5.0 << 1.0 << int(Qt::Key_Left) << false << 0.9;
        QTest::addRow("held at the start") << 600.0 << 2.0 << int(Qt::Key_Left) << false << 0.0;
        QTest::addRow("held at the end") << 600.0 << 598.0 << int(Qt::Key_PageUp) << false << 600.0;
        QTest::addRow("another key") << 600.0 << 250.0 << int(Qt::Key_A) << false << -1.0;
        QTest::addRow("escape") << 600.0 << 250.0 << int(Qt::Key_Escape) << false << -1.0;
    }
    void keyTarget()
    {
        QFETCH(double, viewEnd);
        QFETCH(double, at);
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(double, target);
        Calls calls;
        TimelineScene scene = view(0, viewEnd);
        scene.markers = {draggable(at, calls, QStringLiteral("trim"))};
        // Part 0 selects the trim marker, the scene's only marker.
        const std::optional<double> moved = timeline::keyTarget(scene, 0, key, shift ? Qt::ShiftModifier : Qt::NoModifier);
        if (target < 0) {
            QVERIFY(!moved);
            return;
        }
        QVERIFY(moved);
        QCOMPARE(*moved, target);
    }
};

QTEST_MAIN(TimelineGeometryTest)
#include "timeline_geometry_test.moc"
