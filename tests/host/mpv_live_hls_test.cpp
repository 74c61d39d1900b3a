// Real libmpv (no sound output) following a live HLS playlist on loopback: which segment it
// opens first (its position 0), opening further back, and seeking inside what it holds.
// The segments are made at the start with the ffmpeg command line; the playlist shows one
// more segment for each segment read, as a live mirror grows.
#include "plugins/mpv/mpv_audio_player.h"

#include "await_task.h"
#include "test_http_server.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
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

    QTemporaryDir dir;
    TestHttpServer http;
    // Per playlist address: each test opens its own, so reads left over from the one
    // before cannot grow it.
    QHash<QString, int> revealed;
    int opened = 0;
    QString nextPlaylist() { return QStringLiteral("/live/%1/index.m3u8").arg(++opened); }
    QList<double> durations;
    // One player for the run, as in the app: FFmpeg's log lines (which name the segments)
    // go to the first player core of a process.
    std::unique_ptr<MpvAudioPlayer> player;

    QUrl segmentUrl(int n) const
    {
        return http.url(QStringLiteral("/live/%1/seg%2.ts").arg(opened).arg(n, 3, 10, QLatin1Char('0')));
    }

    QByteArray livePlaylist(const QString &folder)
    {
        const int shown = revealed.value(folder, firstReveal);
        QByteArray body = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n";
        for (int n = 0; n < shown; ++n)
            body += "#EXTINF:" + QByteArray::number(durations.at(n), 'f', 6) + ",\n"
                  + QStringLiteral("seg%1.ts\n").arg(n, 3, 10, QLatin1Char('0')).toLatin1();
        return body;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A 40 s tone as AAC in MPEG-TS segments, the form the mirror writes.
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(dir.path());
        ffmpeg.start(QStringLiteral("ffmpeg"), {u"-hide_banner"_qs, u"-loglevel"_qs, u"error"_qs, u"-y"_qs,
                                                u"-f"_qs, u"lavfi"_qs, u"-i"_qs, u"sine=frequency=440:duration=40"_qs,
                                                u"-c:a"_qs, u"aac"_qs, u"-b:a"_qs, u"64k"_qs, u"-f"_qs, u"hls"_qs,
                                                u"-hls_time"_qs, u"2"_qs, u"-hls_list_size"_qs, u"0"_qs,
                                                u"-hls_segment_filename"_qs, u"seg%03d.ts"_qs, u"full.m3u8"_qs});
        QVERIFY2(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());
        QFile full(dir.filePath(QStringLiteral("full.m3u8")));
        QVERIFY(full.open(QIODevice::ReadOnly));
        for (const QByteArray &line : full.readAll().split('\n'))
            if (line.startsWith("#EXTINF:"))
                durations.append(line.mid(8).split(',').first().toDouble());
        QVERIFY(durations.size() >= segmentCount);
        QVERIFY(http.listen());
        http.route("GET", QStringLiteral("/live/*"), [this](const RecordedRequest &request) {
            const QFileInfo path(request.path);
            const QString folder = path.path();
            if (path.fileName() == u"index.m3u8")
                return ScriptedReply{.status = 200, .headers = {{"Content-Type", "application/vnd.apple.mpegurl"}}, .body = livePlaylist(folder)};
            QFile file(dir.filePath(path.fileName()));
            if (!file.open(QIODevice::ReadOnly))
                return ScriptedReply::text("missing", 404);
            revealed[folder] = std::min(revealed.value(folder, firstReveal) + 1, segmentCount);
            return ScriptedReply{.status = 200, .headers = {{"Content-Type", "video/mp2t"}}, .body = file.readAll()};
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
