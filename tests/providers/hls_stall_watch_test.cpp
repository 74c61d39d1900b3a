// The mirror's stall watch on virtual time, fetching a playlist from a real loopback server.
#include "core/virtual_scheduler.h"
#include "platform/network_http_client.h"
#include "providers/hls_stall_watch.h"

#include "test_http_server.h"

#include "test_data.h"

#include <QFile>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

// Registers the list type with Qt's metatype system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(QList<ScriptedReply>)

namespace {

// The fixture playlist whose newest segment is segNN.ts.
QByteArray playlistEndingAt(int newest)
{
    // Requires the fixture to contain "seg44.ts"; every occurrence is renamed, so 50 makes
    // seg50.ts the newest segment.
    QByteArray body = testData(QStringLiteral("hls/mirror_live.m3u8"));
    return body.replace("seg44.ts", QByteArray("seg" + QByteArray::number(newest) + ".ts"));
}
} // namespace

class HlsStallWatchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    // Members are destroyed in reverse order, so the watch goes before the server it fetches from,
    // as cleanup() also does explicitly.
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<HlsStallWatch> watch;
    bool playing = true;
    // One entry per onStall call, in order.
    QList<bool> stalls; // true: gone, false: frozen
    // What the playlist address answers to each fetch, in order; the last one repeats.
    QList<ScriptedReply> replies;

    // Advances virtual time by exactly one check interval, then spins the real event loop until
    // the check count rises by one. The fetch runs over a real socket, so it completes
    // asynchronously after the timer fires.
    void tickAndWait()
    {
        const int before = watch->checksDone();
        time->scheduler.advance(HlsStallWatch::interval);
        QTRY_COMPARE(watch->checksDone(), before + 1);
    }

private Q_SLOTS:
    // Virtual time is installed before the server and the watch are made, and the route and hooks
    // are rebound to this test's fresh state each time.
    void init()
    {
        time = std::make_unique<ScopedVirtualTime>();
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        replies.clear();
        stalls.clear();
        playing = true;
        server->route("GET", QStringLiteral("/hls/key/index.m3u8"), [this](const RecordedRequest &) {
            // Removes replies until only one is left, which then answers every later fetch.
            return replies.size() > 1 ? replies.takeFirst() : replies.first();
        });
        // shouldCheck gates each tick on the playing flag. onStall records the kind of stall, and
        // no playlist callback is needed here.
        watch = std::make_unique<HlsStallWatch>(std::make_shared<NetworkHttpClient>(),
                                                HlsStallWatch::Hooks{.shouldCheck = [this] { return playing; },
                                                                     .onStall = [this](bool gone) { stalls.append(gone); },
                                                                     .onPlaylist = {}});
        watch->start(server->url(QStringLiteral("/hls/key/index.m3u8")));
    }
    void cleanup()
    {
        watch.reset();
        server.reset();
        time.reset();
    }

    // A single miss is tolerated, and a second consecutive miss reports one "gone" stall. A good
    // playlist between two misses resets the count. A 404, a playlist without segment lines, an
    // HTML page, a 503 and a dropped connection each count as a miss.
    void toleratesOneMissAndReportsTheSecondInARow_data()
    {
        QTest::addColumn<QList<ScriptedReply>>("answers");
        QTest::addColumn<QList<bool>>("stallsAfterEachTick");
        const ScriptedReply good = ScriptedReply::text(playlistEndingAt(44));
        const ScriptedReply missing = ScriptedReply::text("gone", 404);
        const ScriptedReply noSegments = ScriptedReply::text("#EXTM3U\n#EXT-X-TARGETDURATION:6\n");
        QTest::addRow("404, then fine") << QList<ScriptedReply>{missing, good} << QList<bool>{false, false};
        QTest::addRow("404 twice") << QList<ScriptedReply>{missing, missing} << QList<bool>{false, true};
        QTest::addRow("a miss, a segment, a miss") << QList<ScriptedReply>{missing, good, missing} << QList<bool>{false, false, false};
        QTest::addRow("no segment lines twice") << QList<ScriptedReply>{noSegments, noSegments} << QList<bool>{false, true};
        const ScriptedReply notAPlaylist = ScriptedReply::text("<html><body>seg44.ts</body></html>");
        QTest::addRow("not a media playlist twice") << QList<ScriptedReply>{notAPlaylist, notAPlaylist} << QList<bool>{false, true};
        QTest::addRow("server error, then dropped") << QList<ScriptedReply>{ScriptedReply::text("x", 503), ScriptedReply{.dropConnection = true}}
                                                    << QList<bool>{false, true};
    }
    void toleratesOneMissAndReportsTheSecondInARow()
    {
        QFETCH(QList<ScriptedReply>, answers);
        QFETCH(QList<bool>, stallsAfterEachTick);
        replies = answers;
        for (const bool expected : stallsAfterEachTick) {
            tickAndWait();
            QCOMPARE(!stalls.isEmpty(), expected);
        }
        // Every stall these rows can report is of the "gone" kind, and it is reported only once.
        if (!stalls.isEmpty())
            QCOMPARE(stalls, QList<bool>{true});
    }

    void aNewestSegmentUnchangedForMoreThan38SecondsIsAStall()
    {
        replies = {ScriptedReply::text(playlistEndingAt(44))};
        // First seen at the tick at 8 s; unchanged at 16, 24, 32 and 40 s (32 s on): fine.
        for (int tick = 0; tick < 5; ++tick)
            tickAndWait();
        QVERIFY(stalls.isEmpty());
        // At 48 s it has been the same for 40 s.
        tickAndWait();
        QCOMPARE(stalls, QList<bool>{false});
    }

    // The newest segment changes on each of the 15 ticks, so no freeze is ever seen.
    void aGrowingPlaylistIsNeverAStall()
    {
        for (int newest = 45; newest < 60; ++newest) {
            replies = {ScriptedReply::text(playlistEndingAt(newest))};
            tickAndWait();
        }
        QVERIFY(stalls.isEmpty());
    }

    // With playing false, four intervals pass without any request. After stop(), none is made even
    // once playing is true again.
    void fetchesOnlyWhilePlaying()
    {
        replies = {ScriptedReply::text("gone", 404)};
        playing = false;
        time->scheduler.advance(HlsStallWatch::interval * 4);
        // Lets any request that a tick may have started reach the server before requests are
        // counted.
        QCoreApplication::processEvents();
        QCOMPARE(server->requests().size(), 0);
        QVERIFY(stalls.isEmpty());
        watch->stop();
        playing = true;
        time->scheduler.advance(HlsStallWatch::interval * 4);
        QCOMPARE(server->requests().size(), 0);
    }

    void theFetchIsPlainWithoutServiceHeaders()
    {
        replies = {ScriptedReply::text(playlistEndingAt(44))};
        tickAndWait();
        QCOMPARE(server->requests().size(), 1);
        // The playlist request carries no Authorization header.
        QVERIFY(server->requests().first().header("Authorization").isEmpty());
    }
};

QTEST_GUILESS_MAIN(HlsStallWatchTest)
#include "hls_stall_watch_test.moc"
