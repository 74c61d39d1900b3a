#include "plugins/mpv/mpv_audio_player.h"

#include "core/virtual_scheduler.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"
#include "providers/playback_notices.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include "test_data.h"

#include <QFile>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
} // namespace

// The engine over the real libmpv player: a live stream that the server cuts comes back
// by itself after the first back-off step.
class EngineLiveRecoveryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aDroppedStreamPlaysAgainAfterTheFirstBackOff()
    {
        ScopedVirtualTime time;
        TestHttpServer http;
        QVERIFY(http.listen());
        const QByteArray audio = testData(QStringLiteral("audio/live_12s.mp3"));
        QList<std::shared_ptr<ResponseStream>> connections;
        http.route("GET", QStringLiteral("/live"), [&](const RecordedRequest &) {
            auto stream = std::make_shared<ResponseStream>();
            stream->write(audio.left(audio.size() / 3)); // four seconds, then the test decides
            connections.append(stream);
            ScriptedReply reply;
            reply.headers = {{"Content-Type", "audio/mpeg"}, {"Cache-Control", "no-cache"}};
            reply.stream = stream;
            return reply;
        });
        http.route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});

        FakePlatform platform;
        platform.platform.setAudioPlayerFactory([] {
            return std::unique_ptr<AudioPlayer>(
                std::make_unique<host::MpvAudioPlayer>(host::MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 15s}));
        });
        Registry registry(platform.platform);
        registry.overrideWith(appSettingsProvider, [url = http.baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        auto engine = registry.read(audioPlayerProvider);

        RadioStation station;
        station.stationuuid = QStringLiteral("live-1");
        station.name = QStringLiteral("Loopback FM");
        station.url = http.url(QStringLiteral("/live")).toString();
        awaitTask(engine->play(station), 20s);
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::playing, 10000);
        QCOMPARE(connections.size(), 1);

        connections.first()->drop();
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::loading, 20000);
        QVERIFY(!engine->state().errorNotice);
        time.scheduler.advance(2s);
        QTRY_COMPARE_WITH_TIMEOUT(connections.size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::playing, 10000);
        // The engine's play goes on from its open just after "playing" shows, and registers a
        // click: both end before the test does, or their coroutines wait for ever.
        QCoreApplication::processEvents();
        QTRY_COMPARE(platform.http->requestsUnderway(), 0);
        QCOMPARE(engine->state().station, station);
        QVERIFY(!engine->state().errorNotice);
        for (const auto &connection : connections)
            connection->drop();
    }

    // A machine whose sound output cannot be opened: not a lost stream, so no recovery, no
    // blame on the station; one notice that says what to change.
    void anAudioOutputThatCannotOpenStopsAtOnce()
    {
        ScopedVirtualTime time;
        TestHttpServer http;
        QVERIFY(http.listen());
        const QByteArray audio = testData(QStringLiteral("audio/live_12s.mp3"));
        QList<std::shared_ptr<ResponseStream>> connections;
        http.route("GET", QStringLiteral("/live"), [&](const RecordedRequest &) {
            auto stream = std::make_shared<ResponseStream>();
            stream->write(audio);
            connections.append(stream);
            ScriptedReply reply;
            reply.headers = {{"Content-Type", "audio/mpeg"}, {"Cache-Control", "no-cache"}};
            reply.stream = stream;
            return reply;
        });
        http.route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});

        FakePlatform platform;
        platform.platform.setAudioPlayerFactory([] {
            return std::unique_ptr<AudioPlayer>(std::make_unique<host::MpvAudioPlayer>(
                host::MpvPlayerOptions{.audioOutput = "alsa", .audioDevice = "alsa/halcyra-no-such-device", .networkTimeout = 15s}));
        });
        Registry registry(platform.platform);
        registry.overrideWith(appSettingsProvider, [url = http.baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        auto engine = registry.read(audioPlayerProvider);
        QList<PlayStatus> statuses;
        QObject::connect(engine.get(), &AudioNotifier::stateChanged, engine.get(), [&] {
            if (statuses.isEmpty() || statuses.last() != engine->state().status)
                statuses.append(engine->state().status);
        });

        RadioStation station;
        station.stationuuid = QStringLiteral("live-2");
        station.name = QStringLiteral("Loopback FM");
        station.url = http.url(QStringLiteral("/live")).toString();
        awaitTask(engine->play(station), 20s);
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::stopped, 10000);
        QCOMPARE(engine->state().errorNotice, audioOutputErrorMessage());
        QVERIFY(engine->state().errorNotice->contains(QStringLiteral("HALCYRA_AUDIO_OUTPUT")));
        // Nothing is tried again, however long one waits.
        time.scheduler.advance(60s);
        QTest::qWait(500);
        QCOMPARE(connections.size(), 1);
        QCOMPARE(engine->state().status, PlayStatus::stopped);
        QCOMPARE(statuses.count(PlayStatus::loading), 1);
        QTRY_COMPARE(platform.http->requestsUnderway(), 0);
        for (const auto &connection : connections)
            connection->drop();
    }
};

QTEST_GUILESS_MAIN(EngineLiveRecoveryTest)
#include "engine_live_recovery_test.moc"
