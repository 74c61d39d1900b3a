// Real libmpv (no sound output) following a live HLS playlist on loopback: which segment it
// opens first (its position 0), opening further back, and seeking inside what it holds.
// The segments are made at the start with the ffmpeg command line; the playlist shows one
// more segment for each segment read, as a live mirror grows.
#include "plugins/mpv/mpv_audio_player.h"

#include "await_task.h"
#include "hls_tone.h"
#include "test_http_server.h"

#include <QFileInfo>
#include <QHash>
#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;
using host::MpvAudioPlayer;
using host::MpvPlayerOptions;

Q_DECLARE_METATYPE(std::optional<int>)

namespace {
constexpr int segmentCount = 20;     // two seconds each
constexpr int firstReveal = 8;
} // namespace

class MpvLiveHlsTest : public QObject {
    Q_OBJECT

    HlsTone tone;
    TestHttpServer http;
    // Per playlist address: each test opens its own, so reads left over from the one
    // before cannot grow it.
    QHash<QString, int> revealed;
    int opened = 0;
    QString nextPlaylist() { return QStringLiteral("/live/%1/index.m3u8").arg(++opened); }
    // One player for the run, as in the app: FFmpeg's log lines (which name the segments)
    // go to the first player core of a process.
    std::unique_ptr<MpvAudioPlayer> player;

    QUrl segmentUrl(int n) const
    {
        return http.url(QStringLiteral("/live/%1/").arg(opened) + HlsTone::segmentName(n));
    }

    QByteArray livePlaylist(const QString &folder)
    {
        return tone.livePlaylist(revealed.value(folder, firstReveal));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A 40 s tone as AAC in MPEG-TS segments, the form the mirror writes.
        QVERIFY2(tone.make(40, 440), qPrintable(tone.error()));
        QVERIFY(tone.segmentCount() >= segmentCount);
        QVERIFY(http.listen());
        http.route("GET", QStringLiteral("/live/*"), [this](const RecordedRequest &request) {
            const QFileInfo path(request.path);
            const QString folder = path.path();
            if (path.fileName() == u"index.m3u8")
                return ScriptedReply{.status = 200, .headers = {{"Content-Type", "application/vnd.apple.mpegurl"}}, .body = livePlaylist(folder)};
            const QByteArray segment = tone.segmentFile(path.fileName());
            if (segment.isEmpty())
                return ScriptedReply::text("missing", 404);
            revealed[folder] = std::min(revealed.value(folder, firstReveal) + 1, segmentCount);
            return ScriptedReply{.status = 200, .headers = {{"Content-Type", "video/mp2t"}}, .body = segment};
        });
    }

    void init()
    {
        if (!player)
            player = std::make_unique<MpvAudioPlayer>(MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 15s});
        player->stop();
    }
    void cleanupTestCase() { player.reset(); }

    void opensNearLiveOrFromAnOlderSegmentAndNamesIt_data()
    {
        QTest::addColumn<std::optional<int>>("liveStartIndex");
        QTest::addColumn<int>("firstSegment");
        QTest::addRow("default: three from the newest") << std::optional<int>() << firstReveal - 3;
        QTest::addRow("the whole window") << std::optional<int>(-firstReveal) << 0;
        QTest::addRow("six from the newest") << std::optional<int>(-6) << firstReveal - 6;
    }
    void opensNearLiveOrFromAnOlderSegmentAndNamesIt()
    {
        QFETCH(std::optional<int>, liveStartIndex);
        QFETCH(int, firstSegment);
        QSignalSpy segments(player.get(), &AudioPlayer::liveSegmentOpened);
        player->play();
        awaitTask(player->open(http.url(nextPlaylist()),
                              {.live = true, .timeLimit = 15s, .startAt = std::nullopt, .liveStartIndex = liveStartIndex}));
        QTRY_VERIFY(!segments.isEmpty());
        QCOMPARE(segments.first().first().toUrl(), segmentUrl(firstSegment));
        QCOMPARE(player->duration(), std::nullopt);
    }

    // The wait for a refill is a per-item option of libmpv's: an option it refused would fail
    // the open.
    void playsWithAWaitForARefill()
    {
        player->play();
        awaitTask(player->open(http.url(nextPlaylist()), {.live = true,
                                                           .timeLimit = 15s,
                                                           .startAt = std::nullopt,
                                                           .liveStartIndex = std::nullopt,
                                                           .refillBeforeResume = 7s}));
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 1s, 10000);
        QCOMPARE(player->processingState(), AudioPlayer::ProcessingState::Ready);
    }

    void seeksBackInsideWhatItHolds()
    {
        player->play();
        awaitTask(player->open(http.url(nextPlaylist()),
                              {.live = true, .timeLimit = 15s, .startAt = std::nullopt, .liveStartIndex = -firstReveal}));
        // Played for three seconds, then back to one second in.
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 3s, 10000);
        player->seek(1s);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() < 2500ms, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 2s, 5000);
        QCOMPARE(player->processingState(), AudioPlayer::ProcessingState::Ready);
    }
};

QTEST_GUILESS_MAIN(MpvLiveHlsTest)
#include "mpv_live_hls_test.moc"
