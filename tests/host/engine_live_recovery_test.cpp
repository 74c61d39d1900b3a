/*
 * Runs the audio engine over the real libmpv player against loopback HTTP servers with a virtual
 * scheduler clock, and checks how a lost live stream is recovered or given up. Each test serves
 * GET /live from a route that appends every opened ResponseStream to a list, so the list's size
 * counts opens and its entries let the test cut them. The app settings point at the same server,
 * so station POSTs reach an empty route there. Back-off delays pass only when the test calls
 * scheduler.advance, while sockets and decoding run in real time, so QTRY waits bridge the two
 * clocks.
 */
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
        // Declared first, so it outlives the server, platform and engine declared after it, which
        // are destroyed before it.
        ScopedVirtualTime time;
        TestHttpServer http;
        QVERIFY(http.listen());
        const QByteArray audio = testData(QStringLiteral("audio/live_12s.mp3"));
        // One entry per GET /live served, in order: size 1 is the first open, size 2 the reopen
        // after the back-off.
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
        // A null audio output lets libmpv decode and reach playing without any sound device.
        platform.platform.setAudioPlayerFactory([] {
            return std::unique_ptr<AudioPlayer>(
                std::make_unique<host::MpvAudioPlayer>(host::MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 15s}));
        });
        Registry registry(platform.platform);
        // The service URL is this server, so the POSTs the engine sends under /api/radio/station/
        // reach the empty route here.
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
        // Exactly one open so far, so a second entry later can only come from the recovery.
        QCOMPARE(connections.size(), 1);

        // Cutting the only connection ends the stream; the engine must take it as a lost stream,
        // going to loading with no notice.
        connections.first()->drop();
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::loading, 20000);
        QVERIFY(!engine->state().errorNotice);
        // 2 s is the first step of the back-off; no reopen can happen before this advance, so the
        // count stays at 1 until here.
        time.scheduler.advance(2s);
        QTRY_COMPARE_WITH_TIMEOUT(connections.size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::playing, 10000);
        // The engine's play goes on from its open just after "playing" shows, and registers a
        // click: both end before the test does, or their coroutines wait for ever.
        QCoreApplication::processEvents();
        // No HTTP request of the engine may still be in flight when the test ends.
        QTRY_COMPARE(platform.http->requestsUnderway(), 0);
        QCOMPARE(engine->state().station, station);
        QVERIFY(!engine->state().errorNotice);
        // Drops every stream, the reopened one included, before the server and engine are
        // destroyed.
        for (const auto &connection : connections)
            connection->drop();
    }

    // A station's server restarted, as a listener would meet it: the stream ends, and for a
    // while nothing listens on its port. Each refused open is one attempt of the back-off;
    // the station comes back with its server, and only a server gone for good is given up.
    void aStationWhoseServerGoesDownIsTriedThroughTheBackOff_data()
    {
        // How many opens are refused before the server is back; -1 means it never comes back.
        QTest::addColumn<int>("downForAttempts");   // -1: never back
        // Opens at 2 s and 3 s are refused (5 s down); the server returns 2 s later, at 7 s, and
        // the third open, due 5 s after the second, finds it at 10 s.
        QTest::addRow("down about 7 s: playing again at the third attempt (10 s)") << 2;
        QTest::addRow("down for good: the notice after the sixth attempt") << -1;
    }
    void aStationWhoseServerGoesDownIsTriedThroughTheBackOff()
    {
        QFETCH(int, downForAttempts);
        ScopedVirtualTime time;
        const QByteArray audio = testData(QStringLiteral("audio/live_12s.mp3"));
        QList<std::shared_ptr<ResponseStream>> connections;
        // Port 0 lets the system pick a free port; a restart passes the remembered one. Returns
        // null when the port cannot be bound. The route captures audio and connections by
        // reference, so every server started here appends to the same list.
        auto startServer = [&](quint16 port) {
            auto http = std::make_unique<TestHttpServer>();
            if (!http->listen(QHostAddress::LocalHost, port))
                return std::unique_ptr<TestHttpServer>();
            http->route("GET", QStringLiteral("/live"), [&](const RecordedRequest &) {
                auto stream = std::make_shared<ResponseStream>();
                stream->write(audio.left(audio.size() / 3));
                connections.append(stream);
                ScriptedReply reply;
                reply.headers = {{"Content-Type", "audio/mpeg"}, {"Cache-Control", "no-cache"}};
                reply.stream = stream;
                return reply;
            });
            http->route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
            return http;
        };
        std::unique_ptr<TestHttpServer> http = startServer(0);
        QVERIFY(http);
        // Kept so a restarted server listens where the station URL still points.
        const quint16 port = http->port();
        const QString baseUrl = http->baseUrl();

        FakePlatform platform;
        platform.platform.setAudioPlayerFactory([] {
            return std::unique_ptr<AudioPlayer>(
                std::make_unique<host::MpvAudioPlayer>(host::MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 15s}));
        });
        Registry registry(platform.platform);
        registry.overrideWith(appSettingsProvider, [baseUrl](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = baseUrl});
        });
        auto engine = registry.read(audioPlayerProvider);
        RadioStation station;
        station.stationuuid = QStringLiteral("live-3");
        station.name = QStringLiteral("Loopback FM");
        station.url = http->url(QStringLiteral("/live")).toString();
        awaitTask(engine->play(station), 20s);
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::playing, 10000);
        QTRY_COMPARE(platform.http->requestsUnderway(), 0);

        // The server goes away: its connection is cut and nothing listens on its port.
        http.reset();
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::loading, 20000);
        const QList<std::chrono::seconds> backOff{2s, 3s, 5s, 8s, 13s, 21s};
        // With -1 every step is refused, 2+3+5+8+13+21 = 52 s in all; with 2 only the first two.
        const int attempts = downForAttempts < 0 ? int(backOff.size()) : downForAttempts;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            // The retry is waiting; when it is due, the open is refused, and the next one waits.
            QTRY_COMPARE_WITH_TIMEOUT(time.scheduler.nextDue(), std::optional<std::chrono::milliseconds>(backOff.at(attempt)), 10000);
            QCOMPARE(engine->state().status, PlayStatus::loading);
            QVERIFY(!engine->state().errorNotice);
            // Advancing exactly the due delay fires the retry; the refused open then schedules the
            // next step, which the next turn of the loop checks.
            time.scheduler.advance(backOff.at(attempt));
        }
        if (downForAttempts < 0) {
            // After the sixth refusal the engine stops with the exhaustion notice naming the
            // station, and the list still holds only the first connection.
            QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::stopped, 10000);
            QCOMPARE(engine->state().errorNotice, liveRecoveryExhaustedMessage(station.name));
            QCOMPARE(connections.size(), 1);
            // Given up means given up.
            time.scheduler.advance(2min);
            // No timer is left two minutes later, so no further attempt was scheduled.
            QCOMPARE(time.scheduler.pendingTimers(), 0);
            return;
        }
        // Back after about 7 s, on the same port; the next attempt finds it.
        const auto nextAttempt = backOff.at(attempts);
        QTRY_COMPARE_WITH_TIMEOUT(time.scheduler.nextDue(), std::optional<std::chrono::milliseconds>(nextAttempt), 10000);
        // Two seconds into that wait: 2+3+2 = 7 s down, as the row says, and the retry has not
        // fired yet.
        time.scheduler.advance(2s);
        http = startServer(port);
        QVERIFY(http);
        // The remaining 3 s fire the retry against the server that is up again.
        time.scheduler.advance(nextAttempt - 2s);
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::playing, 10000);
        QCOMPARE(connections.size(), 2);
        QVERIFY(!engine->state().errorNotice);
        // Lets the engine's work after playing run before the request check, as in the first test.
        QCoreApplication::processEvents();
        QTRY_COMPARE(platform.http->requestsUnderway(), 0);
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
            // The whole file is written: what fails here is the output, not the stream.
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
            // An ALSA device name that does not exist, so opening the sound output fails while the
            // stream itself is served.
            return std::unique_ptr<AudioPlayer>(std::make_unique<host::MpvAudioPlayer>(
                host::MpvPlayerOptions{.audioOutput = "alsa", .audioDevice = "alsa/halcyra-no-such-device", .networkTimeout = 15s}));
        });
        Registry registry(platform.platform);
        registry.overrideWith(appSettingsProvider, [url = http.baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        auto engine = registry.read(audioPlayerProvider);
        QList<PlayStatus> statuses;
        // Records each status in order, skipping repeats, so a retry cycle would show as a second
        // loading.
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
        // Also gives real time to any reopen not driven by the virtual clock.
        QTest::qWait(500);
        QCOMPARE(connections.size(), 1);
        QCOMPARE(engine->state().status, PlayStatus::stopped);
        // A single loading: the engine never went back into a retry.
        QCOMPARE(statuses.count(PlayStatus::loading), 1);
        QTRY_COMPARE(platform.http->requestsUnderway(), 0);
        for (const auto &connection : connections)
            connection->drop();
    }
};

// Builds a main on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(EngineLiveRecoveryTest)
#include "engine_live_recovery_test.moc"
