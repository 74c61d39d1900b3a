// The mirror's window on one time line: how it grows and slides, where the player is in
// it, and how a place in it is reached.
#include "providers/live_window.h"

#include <QTest>

using namespace halcyra;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {
const QUrl base(QStringLiteral("http://127.0.0.1:9/hls/k/index.m3u8"));

// Segments first … last of six seconds each, named segN.ts (or restartN.ts).
HlsMediaPlaylist window(int first, int last, const char *name = "seg")
{
    HlsMediaPlaylist playlist;
    playlist.mediaSequence = first;
    for (int n = first; n <= last; ++n)
        playlist.segments.append({.sequence = n, .durationSec = 6.0,
                                  .address = base.resolved(QUrl(QString::fromLatin1(name) + QString::number(n) + QStringLiteral(".ts")))});
    return playlist;
}
QUrl segment(int n) { return base.resolved(QUrl(QStringLiteral("seg%1.ts").arg(n))); }
} // namespace

Q_DECLARE_METATYPE(std::optional<milliseconds>)
Q_DECLARE_METATYPE(std::optional<LiveWindow::Target>)

class LiveWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theWindowGrowsThenSlides()
    {
        LiveWindow live;
        QVERIFY(!live.hasWindow());
        live.update(window(0, 2));
        QCOMPARE(live.length(), 18s);
        live.update(window(0, 4));
        QCOMPARE(live.length(), 30s);
        live.update(window(2, 6));
        QCOMPARE(live.length(), 30s);
        // A copy without segments changes nothing.
        live.update(HlsMediaPlaylist{});
        QCOMPARE(live.length(), 30s);
    }

    // An hour of play from one open: the window slides 600 times past the player's origin.
    void anHourOfPlayKeepsOnlyTheWindow()
    {
        LiveWindow live;
        live.update(window(0, 5));
        live.setPlayerOrigin(segment(1));
        for (int first = 1; first <= 600; ++first)
            live.update(window(first, first + 5));
        QCOMPARE(live.segmentsKept(), qsizetype(6));
        // The place still counts from the origin: 3600 s in, the player is 6 s past the
        // window's start (seg600 starts at 3600 s, the origin at 6 s).
        QCOMPARE(live.windowPosition(3600s), std::optional<milliseconds>(6s));
        QCOMPARE(live.targetFor(6s), (std::optional<LiveWindow::Target>(LiveWindow::Target{.playerPosition = 3600s, .liveStartIndex = 0, .timeLineSec = 3606})));
    }

    void thePlayersPlaceFollowsTheSlidingWindow_data()
    {
        QTest::addColumn<int>("windowFirst");
        QTest::addColumn<int>("windowLast");
        QTest::addColumn<milliseconds>("playerPosition");
        QTest::addColumn<std::optional<milliseconds>>("place");
        // The player opened seg1 (starting at 6 s on the time line).
        QTest::addRow("window 0-4, 10 s in") << 0 << 4 << milliseconds(10s) << std::optional<milliseconds>(16s);
        QTest::addRow("window 2-6: the place moves down as the start moves up") << 2 << 6 << milliseconds(10s) << std::optional<milliseconds>(4s);
        QTest::addRow("at live") << 0 << 4 << milliseconds(24s) << std::optional<milliseconds>(30s);
        QTest::addRow("fallen out of the window: its start") << 3 << 7 << milliseconds(5s) << std::optional<milliseconds>(0s);
        QTest::addRow("past the newest known segment: live") << 0 << 2 << milliseconds(40s) << std::optional<milliseconds>(18s);
    }
    void thePlayersPlaceFollowsTheSlidingWindow()
    {
        QFETCH(int, windowFirst);
        QFETCH(int, windowLast);
        QFETCH(milliseconds, playerPosition);
        QFETCH(std::optional<milliseconds>, place);
        LiveWindow live;
        live.update(window(0, 2));
        live.setPlayerOrigin(segment(1));
        live.update(window(windowFirst, windowLast));
        QCOMPARE(live.windowPosition(playerPosition), place);
    }

    void withoutTheOriginThereIsNoPlace()
    {
        LiveWindow live;
        live.update(window(0, 4));
        QCOMPARE(live.windowPosition(10s), std::nullopt);
        // An origin named before its playlist was read is placed once it is.
        live.setPlayerOrigin(segment(6));
        QVERIFY(!live.hasOrigin());
        live.update(window(2, 7));
        QVERIFY(live.hasOrigin());
        QCOMPARE(live.windowPosition(3s), std::optional<milliseconds>(27s));
    }

    void aPlaceIsReachedBySeekingOrByOpeningAnOlderSegment_data()
    {
        QTest::addColumn<int>("origin");
        QTest::addColumn<milliseconds>("place");
        QTest::addColumn<std::optional<LiveWindow::Target>>("target");
        // Window 2-6: the time line runs 12 … 42 s.
        QTest::addRow("after the origin: a seek") << 1 << milliseconds(20s)
                                                  << std::optional(LiveWindow::Target{.playerPosition = 26s, .liveStartIndex = 0, .timeLineSec = 32});
        QTest::addRow("live: the newest end") << 5 << milliseconds(30s)
                                              << std::optional(LiveWindow::Target{.playerPosition = 12s, .liveStartIndex = 0, .timeLineSec = 42});
        QTest::addRow("the oldest end, before the origin: the first segment")
            << 5 << milliseconds(0s) << std::optional(LiveWindow::Target{.playerPosition = std::nullopt, .liveStartIndex = -5, .timeLineSec = 12});
        QTest::addRow("inside an older segment") << 5 << milliseconds(13s)
                                                 << std::optional(LiveWindow::Target{.playerPosition = std::nullopt, .liveStartIndex = -3, .timeLineSec = 25});
        QTest::addRow("beyond the ends: limited to the window") << 1 << milliseconds(90s)
                                                                << std::optional(LiveWindow::Target{.playerPosition = 36s, .liveStartIndex = 0, .timeLineSec = 42});
    }
    void aPlaceIsReachedBySeekingOrByOpeningAnOlderSegment()
    {
        QFETCH(int, origin);
        QFETCH(milliseconds, place);
        QFETCH(std::optional<LiveWindow::Target>, target);
        LiveWindow live;
        live.update(window(0, 6));
        live.setPlayerOrigin(segment(origin));
        live.update(window(2, 6));
        QCOMPARE(live.targetFor(place), target);
    }

    void afterOpeningAnOlderSegmentTheSeekIsCountedFromIt()
    {
        LiveWindow live;
        live.update(window(2, 6));
        live.clearOrigin();
        QCOMPARE(live.playerPositionAt(25), std::nullopt);
        // The time line starts with the first segment seen: seg4 begins at 12 s on it.
        live.setPlayerOrigin(segment(4));
        QCOMPARE(live.playerPositionAt(25), std::optional<milliseconds>(13s));
        QCOMPARE(live.playerPositionAt(10), std::optional<milliseconds>(0s));
    }

    void aMirrorThatStartedOverBeginsANewTimeLine()
    {
        LiveWindow live;
        live.update(window(0, 4));
        live.setPlayerOrigin(segment(2));
        QVERIFY(live.hasOrigin());
        // Same sequence numbers, other segments: the mirror's encoder was restarted.
        live.update(window(0, 1, "restart"));
        QVERIFY(!live.hasOrigin());
        QCOMPARE(live.length(), 12s);
        QCOMPARE(live.windowPosition(1s), std::nullopt);
        // So does a copy far ahead of everything known.
        LiveWindow ahead;
        ahead.update(window(0, 2));
        ahead.update(window(40, 44));
        QCOMPARE(ahead.length(), 30s);
    }
};

QTEST_GUILESS_MAIN(LiveWindowTest)
#include "live_window_test.moc"
