/*
 * Tests AudioNotifier, the engine that audioPlayerProvider builds, with each dependency faked. A
 * FakePlatform supplies the scripted audio player and crash reporter. A local TestHttpServer
 * answers the settings' service URL and records the click requests. A virtual scheduler drives
 * every delay. init builds a fresh set of these for each test, and cleanup waits for HTTP to go
 * idle before releasing them. The tests drive the engine through play, pause, resume, stop, seek,
 * volume, skip and DVR nudges. They then check the published PlayerState, the exact calls made on
 * the player, the notices given, and how the recovery back-off reopens a lost stream.
 */
#include "core/errors.h"
#include "core/virtual_scheduler.h"
#include "platform/deferred_audio_player.h"
#include "providers/app_settings_provider.h"
#include "providers/live_transport.h"
#include "providers/audio_provider.h"
#include "providers/playback_notices.h"
#include "providers/sonos_provider.h"
#include "quor/src/core/quor.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;
using ProcessingState = AudioPlayer::ProcessingState;

namespace {

RadioStation station(QString name, QString uuid = QStringLiteral("uuid-1"))
{
    RadioStation s;
    s.stationuuid = std::move(uuid);
    s.name = std::move(name);
    s.url = QStringLiteral("http://127.0.0.1:9/") + s.stationuuid;
    s.urlResolved = QStringLiteral("http://127.0.0.1:9/") + s.stationuuid + QStringLiteral(".mp3");
    return s;
}

// This spaced dash joins the cause and the advice in every expected notice.
const QString dash = QStringLiteral(" \u2014 ");

} // namespace

class AudioNotifierTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    // The server answers the service URL that the overridden settings hand to the engine, so click
    // requests can be counted.
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;
    // Held as shared_ptr so the tests can keep calling the engine after the registry invalidates
    // its provider.
    std::shared_ptr<AudioNotifier> engine;
    // QPointer becomes null when the player is destroyed, which
    // disposeWhileOpeningLeavesTheStateAlone checks.
    QPointer<FakeAudioPlayer> player;

    // Returns a reference to the engine's current state, so each read sees the state after the
    // latest step.
    const PlayerState &state() const { return engine->state(); }
    void advance(std::chrono::milliseconds by) { time->scheduler.advance(by); }

    // Plays a station and lets its open succeed: the state is playing afterwards.
    void playToPlaying(const RadioStation &s)
    {
        // The open stays pending until finishOpen, so the play task cannot complete before the
        // player reports success.
        auto probe = startTask(engine->play(s));
        QVERIFY(player->isOpenPending());
        player->finishOpen();
        QVERIFY(waitFor(probe));
        QCOMPARE(state().status, PlayStatus::playing);
    }
    // A recovery retry starts a play nobody awaits; this lets its open succeed.
    void finishRetryOpen()
    {
        QVERIFY(player->isOpenPending());
        player->finishOpen();
        // The retry's play is not awaited by the test, so the status is polled until the event
        // loop has delivered it.
        QTRY_COMPARE(state().status, PlayStatus::playing);
    }
    // Counts every URL opened on the player, so a recovery reopen shows up as one more.
    int opens() const { return int(player->openedUrls.size()); }

private Q_SLOTS:
    // Every test gets new virtual time, server, platform and registry, so no state or back-off
    // count carries over between tests.
    void init()
    {
        time = std::make_unique<ScopedVirtualTime>();
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        // Any station POST, such as a click, gets the default scripted reply.
        server->route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        // Points the settings at the local server, so the engine's HTTP traffic goes there.
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        engine = registry->read(audioPlayerProvider);
        // Reading the provider creates exactly one player; later tests rely on that count staying
        // at one.
        QCOMPARE(platform->audioPlayers.size(), 1);
        player = platform->audioPlayers.last();
    }
    void cleanup()
    {
        // Outstanding requests such as the click must finish before anything is torn down. The
        // rest is released in the reverse order of init.
        QVERIFY(platform->http->waitUntilIdle());
        engine.reset();
        registry.reset();
        platform.reset();
        server.reset();
        time.reset();
    }

    // A default-constructed PlayerState is the starting state: stopped, volume 0.33, speed 1. The
    // Qt property "status" exposes the same status as an int.
    void startsStoppedAtAThirdOfFullVolume()
    {
        QCOMPARE(state(), PlayerState{});
        QCOMPARE(state().status, PlayStatus::stopped);
        QCOMPARE(state().volume, 0.33);
        QCOMPARE(state().speed, 1.0);
        QCOMPARE(engine->property("status").toInt(), int(PlayStatus::stopped));
    }

    // Switching the output to a Sonos speaker must keep the same engine instance and must not
    // create a second player.
    void isBuiltOnceAndNotRebuiltByAnOutputChange()
    {
        registry->read(sonosProvider)->selectTarget(OutputTarget::sonos(QStringLiteral("127.0.0.1"), QStringLiteral("Kitchen"),
                                                                         &quor::Quor::forAddress(QStringLiteral("127.0.0.1"))));
        QCOMPARE(registry->read(audioPlayerProvider), engine);
        QCOMPARE(platform->audioPlayers.size(), 1);
    }

    // A volume set before playing is applied to the player ahead of the open.
    void playOpensTheStationLiveWithATimeLimitAndCountsTheClick()
    {
        engine->setVolume(0.5);
        const RadioStation s = station(QStringLiteral("Jazz FM"));
        auto probe = startTask(engine->play(s));
        QCOMPARE(state().status, PlayStatus::loading);
        QCOMPARE(state().station, s);
        // Skips the first recorded call. The order is then volume, speed, a live open of
        // urlResolved with a 15000 ms limit, then play.
        QCOMPARE(player->calls.mid(1), (QStringList{QStringLiteral("volume 0.5"), QStringLiteral("speed 1"),
                                                    QStringLiteral("open ") + s.urlResolved + QStringLiteral(" live limit 15000"),
                                                    QStringLiteral("play")}));
        player->finishOpen();
        QVERIFY(waitFor(probe));
        QCOMPARE(state().status, PlayStatus::playing);
        QVERIFY(!state().errorNotice);
        // The click is sent only after the open succeeds, and asynchronously, hence the polling
        // compare.
        QTRY_COMPARE(server->requestsTo(QStringLiteral("/api/radio/station/uuid-1/click")).size(), 1);
    }

    // Only an address whose path ends in m3u8 marks the stream liveSeekable. The match ignores
    // case and any query string.
    void onlyAnHlsAddressIsRewindable_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("seekable");
        QTest::addRow("mp3 stream") << "http://127.0.0.1:9/live.mp3" << false;
        QTest::addRow("playlist") << "http://127.0.0.1:9/hls/live.m3u8" << true;
        QTest::addRow("playlist in capitals, with a query") << "http://127.0.0.1:9/LIVE.M3U8?x=1" << true;
    }
    void onlyAnHlsAddressIsRewindable()
    {
        QFETCH(QString, address);
        QFETCH(bool, seekable);
        RadioStation s = station(QStringLiteral("Jazz FM"));
        s.urlResolved = address;
        auto probe = startTask(engine->play(s));
        QCOMPARE(state().liveSeekable, seekable);
        QCOMPARE(player->openedUrls.last(), QUrl(address));
        player->finishOpen();
        QVERIFY(waitFor(probe));
    }

    // Each error type picks its notice wording. A station with an empty name switches to "this
    // stream". An ArgumentError from the player falls under the generic wording.
    void failedPlayKeepsTheStationStopsAndGivesItsNotice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("notice");
        const auto timeout = std::make_exception_ptr(TimeoutError(QStringLiteral("no audio within 15 s")));
        const auto socket = std::make_exception_ptr(SocketError(QStringLiteral("Connection refused")));
        const auto other = std::make_exception_ptr(AppError(QStringLiteral("HTTP 404")));
        QTest::addRow("time limit") << "Jazz FM" << timeout
                                    << QStringLiteral("\"Jazz FM\" took too long to respond") + dash + QStringLiteral("it may be offline.");
        QTest::addRow("connection") << "Jazz FM" << socket
                                    << QStringLiteral("Couldn't reach \"Jazz FM\"") + dash
                                           + QStringLiteral("the address may be wrong or the station offline.");
        QTest::addRow("anything else") << "Jazz FM" << other
                                       << QStringLiteral("Couldn't play \"Jazz FM\"") + dash
                                              + QStringLiteral("the stream may be offline or unsupported.");
        QTest::addRow("no name") << "" << other
                                 << QStringLiteral("Couldn't play this stream") + dash
                                        + QStringLiteral("the stream may be offline or unsupported.");
        QTest::addRow("an address the player refuses")
            << "Jazz FM" << std::make_exception_ptr(ArgumentError(QStringLiteral("Not a playable address: mms://127.0.0.1/a")))
            << QStringLiteral("Couldn't play \"Jazz FM\"") + dash + QStringLiteral("the stream may be offline or unsupported.");
    }
    void failedPlayKeepsTheStationStopsAndGivesItsNotice()
    {
        QFETCH(QString, name);
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, notice);
        const RadioStation s = station(name);
        auto probe = startTask(engine->play(s));
        // The open fails with the row's exception instead of succeeding.
        player->finishOpen(error);
        QVERIFY(waitFor(probe));
        // The failure becomes state and a notice; the play task itself does not fail.
        QVERIFY(!probe->failed());
        QCOMPARE(state().status, PlayStatus::stopped);
        QCOMPARE(state().station, s);
        QCOMPARE(state().errorNotice, notice);
        // Nothing stays loaded in the player: a later play() must not bring back what was before.
        QCOMPARE(player->calls.last(), QStringLiteral("stop"));
        // Exactly one crash report per failed play, prefixed with the station name.
        QCOMPARE(platform->crashReporter->exceptions.size(), 1);
        QVERIFY(platform->crashReporter->exceptions.first().startsWith(QStringLiteral("Playback failed for ") + name + QStringLiteral(": ")));
        // No click for a station that did not play.
        QCOMPARE(server->requestsTo(QStringLiteral("/api/radio/station/uuid-1/click")).size(), 0);

        // clearErrorNotice removes only the notice; the stopped status and the station stay.
        engine->clearErrorNotice();
        QVERIFY(!state().errorNotice);
        QCOMPARE(state().status, PlayStatus::stopped);
    }

    // Calls the two message builders directly: one for a speaker that can't take the stream, one
    // for recovery that gave up.
    void noticeForASpeakerThatCannotTakeTheStream()
    {
        const auto error = std::make_exception_ptr(SonosCastUnavailableException(QStringLiteral("plain http")));
        QCOMPARE(playbackErrorMessage(error, QStringLiteral("Jazz FM")),
                 QStringLiteral("Can't cast \"Jazz FM\" to the speaker right now") + dash
                     + QStringLiteral("try again, or play it on this device."));
        QCOMPARE(liveRecoveryExhaustedMessage(QStringLiteral("Jazz FM")),
                 QStringLiteral("Playback of \"Jazz FM\" stopped") + dash + QStringLiteral("the stream may be down."));
    }

    // The title, position and duration of the first station are set, then a second play must clear
    // them while loading.
    void aNewPlayStartsFromAFreshState()
    {
        playToPlaying(station(QStringLiteral("One"), QStringLiteral("a")));
        player->emitStreamTitle(QStringLiteral("Artist - Song"));
        player->emitPosition(5s);
        player->emitDuration(60s);
        QVERIFY(state().streamTitle && state().position && state().duration);

        const RadioStation second = station(QStringLiteral("Two"), QStringLiteral("b"));
        auto probe = startTask(engine->play(second));
        QCOMPARE(state().station, second);
        QCOMPARE(state().status, PlayStatus::loading);
        QVERIFY(!state().streamTitle);
        QVERIFY(!state().position);
        QVERIFY(!state().duration);
        player->finishOpen();
        QVERIFY(waitFor(probe));
    }

    // The second play starts before the first open finished. The first play ends with an error
    // that must produce no notice and no crash report.
    void aReplacedPlayEndsQuietly()
    {
        auto first = startTask(engine->play(station(QStringLiteral("One"), QStringLiteral("a"))));
        const RadioStation second = station(QStringLiteral("Two"), QStringLiteral("b"));
        auto probe = startTask(engine->play(second));
        // The newer open ended the first one with an error, which must not become a notice.
        QVERIFY(waitFor(first));
        QCOMPARE(state().station, second);
        QVERIFY(!state().errorNotice);
        QVERIFY(platform->crashReporter->exceptions.isEmpty());
        player->finishOpen();
        QVERIFY(waitFor(probe));
        QCOMPARE(state().status, PlayStatus::playing);
    }

    // The threshold is 30 s. At 29999 ms a resume only calls play on the player; from 30000 ms it
    // opens the station again and goes through loading.
    void resumeAfterALongLivePauseReopensTheStation_data()
    {
        QTest::addColumn<std::chrono::milliseconds>("pausedFor");
        QTest::addColumn<bool>("reopens");
        QTest::addRow("29 s: the player resumes") << std::chrono::milliseconds(29s) << false;
        QTest::addRow("just under 30 s") << std::chrono::milliseconds(29999) << false;
        QTest::addRow("30 s: reopened at live") << std::chrono::milliseconds(30s) << true;
        QTest::addRow("10 min") << std::chrono::milliseconds(10min) << true;
    }
    void resumeAfterALongLivePauseReopensTheStation()
    {
        QFETCH(std::chrono::milliseconds, pausedFor);
        QFETCH(bool, reopens);
        playToPlaying(station(QStringLiteral("Jazz FM")));
        awaitTask(engine->pause());
        QCOMPARE(state().status, PlayStatus::paused);
        advance(pausedFor);
        // Cleared so the comparison sees only the calls made by resume.
        player->calls.clear();
        auto probe = startTask(engine->resume());
        if (reopens) {
            // The second open is the reopen at live; the first was made by playToPlaying.
            QCOMPARE(opens(), 2);
            QCOMPARE(state().status, PlayStatus::loading);
            player->finishOpen();
        } else {
            QCOMPARE(player->calls, QStringList{QStringLiteral("play")});
        }
        QVERIFY(waitFor(probe));
        QCOMPARE(state().status, PlayStatus::playing);
    }

    // Stop resets the state to the default while keeping the volume, so stop clears the station,
    // status and title.
    void stopClearsTheItemAndKeepsTheVolume()
    {
        engine->setVolume(0.8);
        playToPlaying(station(QStringLiteral("Jazz FM")));
        player->emitStreamTitle(QStringLiteral("Song"));
        awaitTask(engine->stop());
        QCOMPARE(player->calls.last(), QStringLiteral("stop"));
        PlayerState expected;
        expected.volume = 0.8;
        QCOMPARE(state(), expected);
    }

    // Stop during a pending open ends the play without a notice and clears the station.
    void stopWhileOpeningEndsThePlayQuietly()
    {
        auto probe = startTask(engine->play(station(QStringLiteral("Jazz FM"))));
        awaitTask(engine->stop());
        QVERIFY(waitFor(probe));
        QCOMPARE(state().status, PlayStatus::stopped);
        QVERIFY(!state().station);
        QVERIFY(!state().errorNotice);
    }

    // A seek reaches the player only when the reported duration, the live window, is at least 20
    // s: 19.9 s is refused and 20 s is accepted.
    void seekNeedsALiveWindowOfTwentySeconds_data()
    {
        QTest::addColumn<std::optional<std::chrono::milliseconds>>("window");
        QTest::addColumn<bool>("seeks");
        QTest::addRow("no window") << std::optional<std::chrono::milliseconds>() << false;
        QTest::addRow("19.9 s") << std::optional<std::chrono::milliseconds>(19900ms) << false;
        QTest::addRow("20 s") << std::optional<std::chrono::milliseconds>(20s) << true;
        QTest::addRow("20.5 s") << std::optional<std::chrono::milliseconds>(20500ms) << true;
    }
    void seekNeedsALiveWindowOfTwentySeconds()
    {
        QFETCH(std::optional<std::chrono::milliseconds>, window);
        QFETCH(bool, seeks);
        playToPlaying(station(QStringLiteral("Jazz FM")));
        if (window)
            player->emitDuration(window);
        player->calls.clear();
        engine->seek(5s);
        QCOMPARE(player->calls, seeks ? QStringList{QStringLiteral("seek 5000")} : QStringList{});
    }

    // With nothing played, a seek makes no player call at all.
    void seekWithNothingPlayingDoesNothing()
    {
        engine->seek(5s);
        QVERIFY(player->calls.isEmpty());
    }

    // Requests are clamped to 0..1, and the clamped value goes to both the state and the player.
    void volumeIsClamped_data()
    {
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("applied");
        QTest::addRow("above full") << 1.7 << 1.0;
        QTest::addRow("below silence") << -0.2 << 0.0;
        QTest::addRow("inside") << 0.42 << 0.42;
    }
    void volumeIsClamped()
    {
        QFETCH(double, requested);
        QFETCH(double, applied);
        engine->setVolume(requested);
        QCOMPARE(state().volume, applied);
        QCOMPARE(player->volume, applied);
    }

    // Loading and Buffering map to loading. Ready maps to playing or paused by the playing flag.
    // Idle or Completed map to stopped while paused, but Idle while playing means a lost stream
    // and starts recovery, so the status is loading.
    void playerEventsMapToTheStatus_data()
    {
        QTest::addColumn<PlayStatus>("before");
        QTest::addColumn<ProcessingState>("processing");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<PlayStatus>("after");
        QTest::addRow("loading") << PlayStatus::playing << ProcessingState::Loading << true << PlayStatus::loading;
        QTest::addRow("buffering while playing") << PlayStatus::playing << ProcessingState::Buffering << true << PlayStatus::loading;
        QTest::addRow("ready and playing") << PlayStatus::paused << ProcessingState::Ready << true << PlayStatus::playing;
        QTest::addRow("ready, not playing") << PlayStatus::playing << ProcessingState::Ready << false << PlayStatus::paused;
        QTest::addRow("ended while paused") << PlayStatus::paused << ProcessingState::Idle << false << PlayStatus::stopped;
        QTest::addRow("completed while paused") << PlayStatus::paused << ProcessingState::Completed << false << PlayStatus::stopped;
        QTest::addRow("ended while playing: recovery") << PlayStatus::playing << ProcessingState::Idle << false << PlayStatus::loading;
    }
    void playerEventsMapToTheStatus()
    {
        QFETCH(PlayStatus, before);
        QFETCH(ProcessingState, processing);
        QFETCH(bool, playing);
        QFETCH(PlayStatus, after);
        playToPlaying(station(QStringLiteral("Jazz FM")));
        if (before == PlayStatus::paused)
            awaitTask(engine->pause());
        QCOMPARE(state().status, before);
        player->emitStatus(processing, playing);
        QCOMPARE(state().status, after);
    }

    // A position reported before any play is ignored. A null duration leaves none in the state. A
    // 40 s window makes the live DVR available, above the 20 s seek threshold.
    void positionAndKnownDurationAreCopiedDuringLiveRadio()
    {
        player->emitPosition(3s);
        QVERIFY(!state().position);
        playToPlaying(station(QStringLiteral("Jazz FM")));
        player->emitPosition(3s);
        player->emitDuration(std::nullopt);
        QCOMPARE(state().position, std::optional<std::chrono::milliseconds>(3s));
        QVERIFY(!state().duration);
        player->emitDuration(40s);
        QCOMPARE(state().duration, std::optional<std::chrono::milliseconds>(40s));
        QVERIFY(state().liveDvrAvailable());
    }

    // Once a Sonos output is selected, the local player's events leave the state unchanged. Even a
    // lost source starts no retry: after 30 s there is still only the first open.
    void playerEventsAreIgnoredWhileASpeakerIsTheOutput()
    {
        playToPlaying(station(QStringLiteral("Jazz FM")));
        registry->read(sonosProvider)->selectTarget(OutputTarget::sonos(QStringLiteral("127.0.0.1"), QStringLiteral("Kitchen"),
                                                                         &quor::Quor::forAddress(QStringLiteral("127.0.0.1"))));
        const PlayerState before = state();
        player->emitStatus(ProcessingState::Buffering, true);
        player->emitStreamTitle(QStringLiteral("Song"));
        player->emitPosition(9s);
        player->loseSource(QStringLiteral("gone"));
        QCOMPARE(state(), before);
        advance(30s);
        QCOMPARE(opens(), 1);
    }

    // An empty or whitespace-only title keeps the previous one; a new non-blank title replaces it.
    void titlesFillTheStateAndAnEmptyOneKeepsTheLast()
    {
        playToPlaying(station(QStringLiteral("Jazz FM")));
        player->emitStreamTitle(QStringLiteral("Artist - First"));
        QCOMPARE(state().streamTitle, QStringLiteral("Artist - First"));
        player->emitStreamTitle(QString());
        player->emitStreamTitle(QStringLiteral("  "));
        QCOMPARE(state().streamTitle, QStringLiteral("Artist - First"));
        player->emitStreamTitle(QStringLiteral("Artist - Second"));
        QCOMPARE(state().streamTitle, QStringLiteral("Artist - Second"));
    }

    // Each listed info message must be logged during the steps below; the same title is emitted
    // twice.
    void statusChangesAndNewTitlesAreLogged()
    {
        QTest::ignoreMessage(QtInfoMsg, "Playback status: loading");
        QTest::ignoreMessage(QtInfoMsg, "Playback status: playing");
        QTest::ignoreMessage(QtInfoMsg, "Stream title: Artist - Song");
        QTest::ignoreMessage(QtInfoMsg, "Playback status: paused");
        playToPlaying(station(QStringLiteral("Jazz FM")));
        player->emitStreamTitle(QStringLiteral("Artist - Song"));
        player->emitStreamTitle(QStringLiteral("Artist - Song"));
        awaitTask(engine->pause());
    }

    // The back-off waits 2, 3, 5, 8, 13 and 21 s. Each retry plays for only 19 s, which is below
    // the 20 s that would reset the count. The seventh loss therefore gives up with a stopped
    // status and a notice.
    void recoveryRetriesAfterGrowingDelaysThenGivesUp()
    {
        playToPlaying(station(QStringLiteral("Jazz FM")));
        const std::chrono::milliseconds delays[] = {2s, 3s, 5s, 8s, 13s, 21s};
        for (const auto wait : delays) {
            const int before = opens();
            player->loseSource(QStringLiteral("server closed the stream"));
            QCOMPARE(state().status, PlayStatus::loading);
            // One millisecond before the delay, no reopen has happened yet.
            advance(wait - 1ms);
            QCOMPARE(opens(), before);
            // At exactly the delay the retry opens the station.
            advance(1ms);
            QCOMPARE(opens(), before + 1);
            finishRetryOpen();
            // Playing, but not for 20 s: the attempt is not forgiven.
            advance(19s);
        }
        player->loseSource(QStringLiteral("server closed the stream"));
        QCOMPARE(state().status, PlayStatus::stopped);
        QCOMPARE(state().errorNotice,
                 QStringLiteral("Playback of \"Jazz FM\" stopped") + dash + QStringLiteral("the stream may be down."));
        advance(60s);
        // Seven opens are the first play plus six retries; after giving up nothing reopens, even a
        // minute later.
        QCOMPARE(opens(), 7);
    }

    // A station whose server is down for a while: each reopen that fails is one attempt of
    // the back-off, which goes on; only its end gives a notice.
    void recoveryOutlastsAStationThatIsDown_data()
    {
        QTest::addColumn<int>("downForSec");        // -1: never back
        QTest::addColumn<int>("stopAfterAttempts"); // -1: the listener does nothing
        QTest::addColumn<bool>("playAgain");        // after the notice, the listener plays the station again
        QTest::addColumn<int>("attempts");
        QTest::addColumn<PlayStatus>("finalStatus");
        QTest::addColumn<bool>("notice");
        // Attempts at 2, 5 and 10 s after the loss: the third finds the server back.
        QTest::addRow("down 7 s: playing again within the back-off") << 7 << -1 << false << 3 << PlayStatus::playing << false;
        QTest::addRow("down for good: the notice after the sixth attempt") << -1 << -1 << false << 6 << PlayStatus::stopped << true;
        // The stop comes after the first failed retry, while the second is pending; the retry
        // never opens and no notice is given.
        QTest::addRow("stopped while a retry is pending: nothing restarts") << -1 << 1 << false << 1 << PlayStatus::stopped << false;
        // Given up means counted from zero again: the next play's first loss is its first attempt.
        QTest::addRow("given up, then played again: its next loss is retried after 2 s")
            << -1 << -1 << true << 6 << PlayStatus::loading << true;
    }
    void recoveryOutlastsAStationThatIsDown()
    {
        QFETCH(int, downForSec);
        QFETCH(int, stopAfterAttempts);
        QFETCH(bool, playAgain);
        QFETCH(int, attempts);
        QFETCH(PlayStatus, finalStatus);
        QFETCH(bool, notice);
        playToPlaying(station(QStringLiteral("Jazz FM")));
        // Taken at the loss, so each attempt can tell whether the server's downtime has passed.
        const auto lostAt = Scheduler::current().elapsed();
        player->loseSource(QStringLiteral("server restarting"));
        int made = 0;
        for (const std::chrono::milliseconds wait : {2s, 3s, 5s, 8s, 13s, 21s}) {
            QCOMPARE(state().status, PlayStatus::loading);
            QVERIFY(!state().errorNotice);
            // Stops the engine while the next retry is pending.
            if (made == stopAfterAttempts) {
                awaitTask(engine->stop());
                break;
            }
            const int before = opens();
            advance(wait);
            QCOMPARE(opens(), before + 1);
            ++made;
            // The attempt succeeds once the time since the loss reaches downForSec; a value of -1
            // never does.
            if (downForSec >= 0 && Scheduler::current().elapsed() - lostAt >= std::chrono::seconds(downForSec)) {
                finishRetryOpen();
                break;
            }
            player->calls.clear();
            // The retry's open fails as a refused connection.
            player->failOpen(SocketError(QStringLiteral("Connection refused")));
            // The failed attempt leaves the player holding nothing.
            QTRY_VERIFY(player->calls.contains(QStringLiteral("stop")));
        }
        QCOMPARE(made, attempts);
        QCOMPARE(state().errorNotice.has_value(), notice);
        if (notice)
            QCOMPARE(*state().errorNotice, liveRecoveryExhaustedMessage(QStringLiteral("Jazz FM")));
        if (playAgain) {
            engine->clearErrorNotice();
            playToPlaying(station(QStringLiteral("Jazz FM")));
            advance(5s);
            const int before = opens();
            player->loseSource(QStringLiteral("drop"));
            QVERIFY(!state().errorNotice);
            advance(2s);
            QCOMPARE(opens(), before + 1);
        } else {
            const int before = opens();
            // After giving up or a stop, no further reopen happens.
            advance(60s);
            QCOMPARE(opens(), before);
        }
        QCOMPARE(state().status, finalStatus);
    }

    // The player's module fails to load at the first open: a failed play, not a lost stream,
    // so it costs the recovery of later plays nothing.
    void aPlayerThatFailsToStartIsNoLostStream()
    {
        int made = 0;
        QPointer<FakeAudioPlayer> loaded;
        // The factory throws on its first call and returns a fresh fake on later ones. loaded
        // tracks the fake so the test can drive it.
        auto deferred = std::make_unique<DeferredAudioPlayer>([&]() -> std::unique_ptr<AudioPlayer> {
            if (made++ == 0)
                throw AppError(QStringLiteral("libmpv.so.2: cannot open shared object file"));
            auto fresh = std::make_unique<FakeAudioPlayer>();
            loaded = fresh.get();
            return fresh;
        });
        // A separate engine over the deferred player, so the registry's engine is untouched.
        AudioNotifier local(*registry, std::move(deferred), nullptr);
        awaitTask(local.play(station(QStringLiteral("Jazz FM"))));
        QCOMPARE(local.state().status, PlayStatus::stopped);
        QCOMPARE(local.state().errorNotice,
                 QStringLiteral("Couldn't play \"Jazz FM\"") + dash + QStringLiteral("the stream may be offline or unsupported."));
        // The second play builds a player, since the first build failed.
        auto again = startTask(local.play(station(QStringLiteral("Jazz FM"))));
        QVERIFY(loaded);
        loaded->finishOpen();
        QVERIFY(waitFor(again));
        // All six steps of the back-off are still there.
        for (const std::chrono::milliseconds wait : {2s, 3s, 5s, 8s, 13s, 21s}) {
            loaded->loseSource(QStringLiteral("drop"));
            QCOMPARE(local.state().status, PlayStatus::loading);
            advance(wait);
            QTRY_VERIFY(loaded->isOpenPending());
            loaded->finishOpen();
            QTRY_COMPARE(local.state().status, PlayStatus::playing);
        }
        // The seventh loss exhausts the back-off, exactly as for a player that loaded at once.
        loaded->loseSource(QStringLiteral("drop"));
        QCOMPARE(local.state().status, PlayStatus::stopped);
        QVERIFY(local.state().errorNotice);
    }

    // Two retries are used. Then 20 s of playing resets the count, so the next loss is retried
    // after 2 s rather than the third step's 5 s.
    void twentySecondsOfPlayingForgiveEarlierAttempts()
    {
        playToPlaying(station(QStringLiteral("Jazz FM")));
        player->loseSource(QStringLiteral("drop"));
        advance(2s);
        finishRetryOpen();
        player->loseSource(QStringLiteral("drop"));
        advance(3s);
        finishRetryOpen();
        advance(20s);
        const int before = opens();
        player->loseSource(QStringLiteral("drop"));
        advance(2s);
        QCOMPARE(opens(), before + 1);
    }

    // A listener's pause, stop or new play made while a retry is pending must cancel that retry.
    void aPendingRetryDoesNotOverrideTheListener_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addRow("paused") << "pause";
        QTest::addRow("stopped") << "stop";
        QTest::addRow("another station") << "replace";
    }
    void aPendingRetryDoesNotOverrideTheListener()
    {
        QFETCH(QString, meanwhile);
        playToPlaying(station(QStringLiteral("Jazz FM"), QStringLiteral("a")));
        player->loseSource(QStringLiteral("drop"));
        QCOMPARE(state().status, PlayStatus::loading);
        const RadioStation other = station(QStringLiteral("Other"), QStringLiteral("b"));
        std::shared_ptr<TaskProbe<void>> otherPlay;
        if (meanwhile == u"pause") {
            // The player has nothing open: no event follows, yet the pause holds.
            awaitTask(engine->pause());
            QCOMPARE(state().status, PlayStatus::paused);
        } else if (meanwhile == u"stop") {
            awaitTask(engine->stop());
        } else {
            otherPlay = startTask(engine->play(other));
        }
        const int before = opens();
        // Captured after the listener's action. Once the retry delay has passed, nothing must
        // differ and no open may have been made.
        const PlayerState expected = state();
        advance(2s);
        QCOMPARE(opens(), before);
        QCOMPARE(state(), expected);
        if (otherPlay) {
            player->finishOpen();
            QVERIFY(waitFor(otherPlay));
            QCOMPARE(state().station, other);
        }
        if (meanwhile == u"pause") {
            // Resuming a dropped stream opens it again, even after a short pause.
            auto resumed = startTask(engine->resume());
            QCOMPARE(opens(), before + 1);
            player->finishOpen();
            QVERIFY(waitFor(resumed));
            QCOMPARE(state().status, PlayStatus::playing);
        }
    }

    // The player reports playing while no station is current. A loss then stops at once, with no
    // retry even after 30 s.
    void aStreamLostWithNothingCurrentEndsStopped()
    {
        player->emitStatus(ProcessingState::Ready, true);
        QCOMPARE(state().status, PlayStatus::playing);
        player->loseSource(QStringLiteral("gone"));
        QCOMPARE(state().status, PlayStatus::stopped);
        advance(30s);
        QCOMPARE(opens(), 0);
    }

    // Invalidating the provider disposes the engine mid-open. The player is destroyed, the play
    // task ends, and the state is left unchanged with no crash report.
    void disposeWhileOpeningLeavesTheStateAlone()
    {
        auto probe = startTask(engine->play(station(QStringLiteral("Jazz FM"))));
        const PlayerState before = state();
        registry->invalidate(audioPlayerProvider.keyFor());
        QVERIFY(!player);
        QVERIFY(waitFor(probe));
        QCOMPARE(state(), before);
        QVERIFY(platform->crashReporter->exceptions.isEmpty());
        // Operations on a disposed engine do nothing.
        awaitTask(engine->pause());
        engine->setVolume(1.0);
        QCOMPARE(state(), before);
    }

    // Skipping moves within the list the station was played from and wraps around: index 2 forward
    // goes to 0, index 0 back goes to 2.
    void skipsWithinTheListItWasPlayedFromAndWraps_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("to");
        QTest::addRow("next from the middle") << 1 << true << 2;
        QTest::addRow("next from the last wraps to the first") << 2 << true << 0;
        QTest::addRow("previous from the first wraps to the last") << 0 << false << 2;
        QTest::addRow("previous from the middle") << 1 << false << 0;
    }
    void skipsWithinTheListItWasPlayedFromAndWraps()
    {
        QFETCH(int, from);
        QFETCH(bool, forward);
        QFETCH(int, to);
        const QList<RadioStation> list{station(QStringLiteral("A"), QStringLiteral("a")), station(QStringLiteral("B"), QStringLiteral("b")),
                                       station(QStringLiteral("C"), QStringLiteral("c"))};
        auto probe = startTask(engine->play(list[from], list));
        player->finishOpen();
        QVERIFY(waitFor(probe));
        QVERIFY(engine->canSkip());
        auto skip = startTask(forward ? engine->skipToNext() : engine->skipToPrevious());
        QCOMPARE(state().station, list[to]);
        QCOMPARE(state().status, PlayStatus::loading);
        player->finishOpen();
        QVERIFY(waitFor(skip));
        // The list goes on with the new station.
        QVERIFY(engine->canSkip());
    }

    // canSkip is false when the list is empty, holds only the station, or lacks it. skipToNext
    // then opens nothing and the station stays.
    void nothingToSkipWithoutAListHoldingTheStation_data()
    {
        QTest::addColumn<QList<RadioStation>>("context");
        QTest::addRow("no list") << QList<RadioStation>{};
        QTest::addRow("only the station") << QList<RadioStation>{station(QStringLiteral("A"), QStringLiteral("a"))};
        QTest::addRow("a list without it") << QList<RadioStation>{station(QStringLiteral("B"), QStringLiteral("b")),
                                                                 station(QStringLiteral("C"), QStringLiteral("c"))};
    }
    void nothingToSkipWithoutAListHoldingTheStation()
    {
        QFETCH(QList<RadioStation>, context);
        auto probe = startTask(engine->play(station(QStringLiteral("A"), QStringLiteral("a")), context));
        player->finishOpen();
        QVERIFY(waitFor(probe));
        QVERIFY(!engine->canSkip());
        const int opensBefore = opens();
        QVERIFY(waitFor(startTask(engine->skipToNext())));
        QCOMPARE(opens(), opensBefore);
        QCOMPARE(state().station->stationuuid, QStringLiteral("a"));
    }

    // The nudge moves by delta seconds from the position, kept within 0..window. For example, 120
    // - 30 gives 90000 ms, 10 - 30 gives 0, and 100 + 30 is capped at 120000 ms. A 19 s window
    // refuses the seek, so the last call stays playToPlaying's play.
    void dvrNudgeMovesWithinTheLocalWindowOnly_data()
    {
        QTest::addColumn<int>("windowSec");
        QTest::addColumn<int>("positionSec");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("lastCall");
        QTest::addRow("30 s back") << 120 << 120 << -30 << u"seek 90000"_qs;
        QTest::addRow("not before the window") << 120 << 10 << -30 << u"seek 0"_qs;
        QTest::addRow("not past live") << 120 << 100 << 30 << u"seek 120000"_qs;
        QTest::addRow("a window under 20 s: nothing") << 19 << 19 << -30 << u"play"_qs;
    }
    void dvrNudgeMovesWithinTheLocalWindowOnly()
    {
        QFETCH(int, windowSec);
        QFETCH(int, positionSec);
        QFETCH(int, delta);
        QFETCH(QString, lastCall);
        RadioStation hls = station(QStringLiteral("Mirror"));
        // An m3u8 address makes the stream liveSeekable, so the nudge may seek.
        hls.urlResolved = QStringLiteral("http://127.0.0.1:9/live/index.m3u8");
        playToPlaying(hls);
        player->emitDuration(std::chrono::seconds(windowSec));
        player->emitPosition(std::chrono::seconds(positionSec));
        QVERIFY(waitFor(startTask(engine->dvrNudge(delta))));
        QCOMPARE(player->calls.last(), lastCall);
    }
};

QTEST_GUILESS_MAIN(AudioNotifierTest)
#include "audio_notifier_test.moc"
