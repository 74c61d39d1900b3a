// The engine over real libmpv rewinding a station that plays through a mirror on loopback:
// the window and the place follow the playlist, and moving back and forth moves the place.
// The account is real (scripted identity provider), time is virtual, playback is real.
#include "plugins/mpv/mpv_audio_player.h"

#include "marlowen/providers/providers.h"
#include "providers/audio_provider.h"

#include "await_task.h"
#include "hls_tone.h"
#include "session_fixture.h"

#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {
constexpr int windowSegments = 15;   // two seconds each: a 30 s window
} // namespace

class EngineLiveRewindTest : public QObject {
    Q_OBJECT

    HlsTone tone;
    QByteArray playlist;
    double windowSec = 0;

    static qint64 seconds(const std::optional<milliseconds> &value) { return value ? value->count() / 1000 : -1; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(tone.make(31, 330), qPrintable(tone.error()));
        QVERIFY(tone.segmentCount() >= windowSegments);
        playlist = tone.livePlaylist(windowSegments);
        windowSec = tone.secondsOf(windowSegments);
    }

    void rewindMovesThePlaceBackAndForth()
    {
        SessionFixture f;
        f.service.route("POST", QStringLiteral("/api/radio/hls/*"), ScriptedReply{.status = 204});
        f.service.route("POST", QStringLiteral("/api/radio/hls/start"), [&](const RecordedRequest &) {
            const QByteArray address = f.service.url(QStringLiteral("/hls/k/index.m3u8")).toString().toUtf8();
            return ScriptedReply::json(R"({"playlistUrl":")" + address + R"(","stationKey":"k"})");
        });
        f.service.route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        f.service.route("GET", QStringLiteral("/hls/k/index.m3u8"), [&](const RecordedRequest &) {
            return ScriptedReply{.status = 200, .headers = {{"Content-Type", "application/vnd.apple.mpegurl"}}, .body = playlist};
        });
        f.service.route("GET", QStringLiteral("/hls/k/seg*"), [&](const RecordedRequest &request) {
            const QByteArray segment = tone.segmentFile(request.path);
            if (segment.isEmpty())
                return ScriptedReply::text("missing", 404);
            return ScriptedReply{.status = 200, .headers = {{"Content-Type", "video/mp2t"}}, .body = segment};
        });
        f.service.route("GET", QStringLiteral("/station.mp3"), ScriptedReply::text("no titles here", 404));
        f.fake.platform.setAudioPlayerFactory([] {
            return std::unique_ptr<AudioPlayer>(
                std::make_unique<host::MpvAudioPlayer>(host::MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 15s}));
        });
        f.storeRefreshToken(QStringLiteral("refresh-0"));
        f.registry->read(storeProvider)->setOidcTokens(QStringLiteral("access-0"), Scheduler::current().now().addSecs(3600),
                                                      QStringLiteral("refresh-0"));
        auto engine = f.registry->read(audioPlayerProvider);

        RadioStation station;
        station.stationuuid = QStringLiteral("s-1");
        station.name = QStringLiteral("Loopback FM");
        station.url = f.service.url(QStringLiteral("/station.mp3")).toString();
        awaitTask(engine->play(station), 20s);
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::playing, 10000);
        QVERIFY(engine->state().liveSeekable);
        // The window is the playlist's; the player began three segments before its end.
        QTRY_COMPARE_WITH_TIMEOUT(seconds(engine->state().duration), qint64(windowSec), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(seconds(engine->state().position) >= qint64(windowSec) - 6, 10000);
        QVERIFY(engine->state().liveDvrAvailable());

        // Back 20 s: before the first segment the player opened, so it opens an older one.
        const qint64 before = seconds(engine->state().position);
        awaitTask(engine->dvrNudge(-20));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(seconds(engine->state().position) - (before - 20)) <= 3, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::playing, 10000);

        // Forward 10 s: inside what the player holds now.
        const qint64 back = seconds(engine->state().position);
        awaitTask(engine->dvrNudge(10));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(seconds(engine->state().position) - (back + 10)) <= 3, 10000);
        awaitTask(engine->stop());
    }
};

QTEST_GUILESS_MAIN(EngineLiveRewindTest)
#include "engine_live_rewind_test.moc"
