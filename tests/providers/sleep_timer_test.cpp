/*
 * Tests the sleep timer in two layers. Table-driven rows check the pure rules: the faded volume,
 * the countdown text, how long until the next look, and how much of an item is left. The remaining
 * tests build the real engine and timer from a Registry over a fake platform, with the service
 * pointed at a local HTTP server. Time moves only through a virtual scheduler, so every fade step
 * lands on an exact instant. init builds these pieces in order and cleanup takes them down in
 * reverse.
 */
#include "core/virtual_scheduler.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"
#include "providers/sleep_timer.h"
#include "providers/sleep_timer_rules.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Registering milliseconds lets the rule tables carry durations as QTest columns.
Q_DECLARE_METATYPE(std::chrono::milliseconds)

class SleepTimerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    // The server answers the POST that each play sends to the service, so plays never reach a real
    // network.
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;
    // engine is the audio player the registry builds, and the sleep timer acts on its volume and
    // status.
    std::shared_ptr<AudioNotifier> engine;
    std::shared_ptr<SleepTimer> timer;
    // QPointer turns null if the fake player object is destroyed, rather than dangling.
    QPointer<FakeAudioPlayer> player;

    // Advancing the virtual clock fires every timer that falls due within the step, in order.
    void advance(milliseconds by) { time->scheduler.advance(by); }
    // The volume is set before playing so the timer has a listener volume to fade from and
    // restore. Opening immediately lets play finish without a separate ready signal.
    void playStation(double volume)
    {
        RadioStation station;
        station.stationuuid = QStringLiteral("uuid-sleep");
        station.name = QStringLiteral("Night FM");
        station.url = station.urlResolved = QStringLiteral("http://127.0.0.1:9/night.mp3");
        startDetachedForTest(engine->setVolume(volume));
        player->setOpensImmediately(true);
        auto probe = startTask(engine->play(station));
        QVERIFY(waitFor(probe));
        QCOMPARE(engine->state().status, PlayStatus::playing);
    }
    // Runs a task and waits until it has finished.
    static void startDetachedForTest(QCoro::Task<> task) { auto probe = startTask(std::move(task)); QVERIFY(waitFor(probe)); }

private Q_SLOTS:
    // The fade covers the last 10 s and is linear. With a 0.8 volume, 5 s left gives 0.8 × 5/10 =
    // 0.4 and 1 s gives 0.08. At 10 s or more the volume is full, and at zero or below it is
    // silent.
    void fadedVolume_data()
    {
        QTest::addColumn<milliseconds>("remaining");
        QTest::addColumn<double>("expected");
        QTest::addRow("long before the fade: full") << milliseconds(15min) << 0.8;
        QTest::addRow("fade just starting: full") << milliseconds(10s) << 0.8;
        QTest::addRow("half the fade left: half") << milliseconds(5s) << 0.4;
        QTest::addRow("a tenth left: a tenth") << milliseconds(1s) << 0.08;
        QTest::addRow("the end: silent") << 0ms << 0.0;
        QTest::addRow("past the end: silent") << -3000ms << 0.0;
    }
    void fadedVolume()
    {
        QFETCH(milliseconds, remaining);
        QFETCH(double, expected);
        // One is added to both sides because qFuzzyCompare cannot compare against 0.0.
        QVERIFY(qFuzzyCompare(1.0 + SleepTimerRules::fadedVolume(0.8, remaining), 1.0 + expected));
    }

    // Part seconds round up: 899 001 ms is 899.001 s, which becomes 900 s, shown as 15:00, and 200
    // ms shows as 0:01. Hours appear only from an hour upwards.
    void remainingText_data()
    {
        QTest::addColumn<milliseconds>("remaining");
        QTest::addColumn<QString>("expected");
        QTest::addRow("fifteen minutes") << milliseconds(15min) << QStringLiteral("15:00");
        QTest::addRow("a part second rounds up") << 899'001ms << QStringLiteral("15:00");
        QTest::addRow("just under a minute") << 59'000ms << QStringLiteral("0:59");
        QTest::addRow("the last part second shows as one") << 200ms << QStringLiteral("0:01");
        QTest::addRow("ninety minutes with hours") << milliseconds(90min) << QStringLiteral("1:30:00");
        QTest::addRow("nothing left") << 0ms << QStringLiteral("0:00");
    }
    void remainingText()
    {
        QFETCH(milliseconds, remaining);
        QFETCH(QString, expected);
        QCOMPARE(SleepTimerRules::remainingText(remaining), expected);
    }

    // The next look lands on the next whole second: 60 250 ms waits 250 ms. Just before the fade
    // it lands on the fade's start instead: 10 400 ms waits 400 ms to reach 10 s. Inside the fade
    // it waits 500 ms steps, or whatever is left if that is shorter.
    void nextLook_data()
    {
        QTest::addColumn<milliseconds>("remaining");
        QTest::addColumn<milliseconds>("expected");
        QTest::addRow("whole seconds: a second") << milliseconds(15min) << 1000ms;
        QTest::addRow("part second: to the next whole one") << 60'250ms << 250ms;
        QTest::addRow("just before the fade: to its start") << 10'400ms << 400ms;
        QTest::addRow("in the fade: a fade step") << 7000ms << 500ms;
        QTest::addRow("last step shorter than a fade step") << 200ms << 200ms;
        QTest::addRow("at the end: now") << 0ms << 0ms;
    }
    void nextLook()
    {
        QFETCH(milliseconds, remaining);
        QFETCH(milliseconds, expected);
        QCOMPARE(SleepTimerRules::nextLook(remaining), expected);
    }

    // A set station makes the state live, which has no end. An unknown duration also gives none. A
    // position past the end clamps to 0. What is left is divided by the speed: 360 000 ms at 2.0
    // is 180 000 ms, and at 0.5 it is 720 000 ms.
    void itemRemaining_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<qint64>("expected"); // -1: none
        QTest::addColumn<double>("speed");
        QTest::addRow("live radio has no end") << true << qint64(-1) << qint64(-1) << qint64(-1) << 1.0;
        QTest::addRow("an item with an end") << false << qint64(600'000) << qint64(240'000) << qint64(360'000) << 1.0;
        QTest::addRow("an item without a known length") << false << qint64(-1) << qint64(5000) << qint64(-1) << 1.0;
        QTest::addRow("position past the end") << false << qint64(1000) << qint64(3000) << qint64(0) << 1.0;
        QTest::addRow("at twice the speed, half the time") << false << qint64(600'000) << qint64(240'000) << qint64(180'000) << 2.0;
        QTest::addRow("at half the speed, twice the time") << false << qint64(600'000) << qint64(240'000) << qint64(720'000) << 0.5;
    }
    void itemRemaining()
    {
        QFETCH(bool, live);
        QFETCH(qint64, durationMs);
        QFETCH(qint64, positionMs);
        QFETCH(qint64, expected);
        QFETCH(double, speed);
        PlayerState player;
        player.speed = speed;
        if (live)
            player.station = RadioStation{};
        if (durationMs >= 0)
            player.duration = milliseconds(durationMs);
        if (positionMs >= 0)
            player.position = milliseconds(positionMs);
        const auto remaining = SleepTimerRules::itemRemaining(player);
        QCOMPARE(remaining.has_value(), expected >= 0);
        if (remaining)
            QCOMPARE(remaining->count(), expected);
    }

    // Virtual time comes first so that every timer created afterwards uses it. The settings
    // override points the service at the local server before the engine is read.
    void init()
    {
        time = std::make_unique<ScopedVirtualTime>();
        // Each play counts a click on the service.
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        server->route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        engine = registry->read(audioPlayerProvider);
        timer = registry->read(sleepTimerProvider);
        // The engine's player is the most recently created fake player.
        player = platform->audioPlayers.last();
    }
    // Waiting for HTTP to go idle lets the click requests finish before their server goes. The
    // resets run in reverse order of creation.
    void cleanup()
    {
        QVERIFY(platform->http->waitUntilIdle());
        timer.reset();
        engine.reset();
        registry.reset();
        platform.reset();
        server.reset();
        time.reset();
    }

    void fadesOverTheLastSecondsThenPausesAndRestoresTheVolume_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("shownAtStart");
        QTest::addRow("15 min") << 15 << QStringLiteral("15:00");
        QTest::addRow("30 min") << 30 << QStringLiteral("30:00");
        QTest::addRow("45 min") << 45 << QStringLiteral("45:00");
        QTest::addRow("60 min") << 60 << QStringLiteral("1:00:00");
        QTest::addRow("90 min") << 90 << QStringLiteral("1:30:00");
    }
    // After minutes − 10 s, 10 s are left and the volume is untouched. Five seconds later it is
    // 0.3, half of 0.6. At 500 ms left it is 0.6 × 0.5/10 = 0.03. The last 500 ms ends the timer.
    void fadesOverTheLastSecondsThenPausesAndRestoresTheVolume()
    {
        QFETCH(int, minutes);
        QFETCH(QString, shownAtStart);
        playStation(0.6);
        timer->start(minutes);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->remainingText(), shownAtStart);

        advance(std::chrono::minutes(minutes) - 10s);
        QCOMPARE(engine->state().volume, 0.6);
        QCOMPARE(timer->remainingText(), QStringLiteral("0:10"));
        advance(5s);
        QVERIFY(qAbs(engine->state().volume - 0.3) < 1e-9);
        QCOMPARE(engine->state().status, PlayStatus::playing);
        advance(4500ms);
        QVERIFY(engine->state().volume < 0.05);
        QCOMPARE(engine->state().status, PlayStatus::playing);

        advance(500ms);
        QVERIFY(!timer->isActive());
        QCOMPARE(engine->state().status, PlayStatus::paused);
        QCOMPARE(engine->state().volume, 0.6);
        QCOMPARE(player->volume, 0.6);
        // Paused first, the volume back afterwards: the end is never loud.
        const qsizetype pauseAt = player->calls.lastIndexOf(QStringLiteral("pause"));
        QVERIFY(pauseAt >= 0);
        // The tail of the call log must be exactly a pause followed by the volume restore.
        QCOMPARE(player->calls.mid(pauseAt), (QStringList{QStringLiteral("pause"), QStringLiteral("volume 0.6")}));
        // No timer of any kind may be left pending once the sleep timer has ended.
        QCOMPARE(time->scheduler.pendingTimers(), 0);
    }

    // Four changes are the start and three one-second ticks. The next timer falls due a whole
    // second ahead, so nothing fires in between.
    void countsDownOncePerSecondOnly()
    {
        playStation(0.5);
        QSignalSpy changes(timer.get(), &SleepTimer::changed);
        timer->start(15);
        advance(3s);
        QCOMPARE(timer->remainingText(), QStringLiteral("14:57"));
        QCOMPARE(changes.size(), 4);
        QCOMPARE(time->scheduler.nextDue().value_or(0ms), milliseconds(1s));
    }

    void cancelledMidFadeBringsTheVolumeBackAndKeepsPlaying()
    {
        playStation(0.8);
        // What the engine itself keeps running while it plays (the other-device check).
        const int engineTimers = time->scheduler.pendingTimers();
        timer->start(15);
        advance(15min - 4s);
        // With 4 s left, the volume is 0.8 × 4/10 = 0.32.
        QVERIFY(engine->state().volume < 0.4);
        timer->cancel();
        QVERIFY(!timer->isActive());
        QCOMPARE(timer->remainingText(), QString());
        QCOMPARE(engine->state().volume, 0.8);
        advance(1h);
        QCOMPARE(engine->state().status, PlayStatus::playing);
        QCOMPARE(time->scheduler.pendingTimers(), engineTimers);
    }

    // Starting again mid-fade restores the listener's volume at once and counts down from the new
    // length.
    void setAgainMidFadeStartsOverAtTheListenersVolume()
    {
        playStation(0.8);
        timer->start(15);
        advance(15min - 5s);
        timer->start(30);
        QCOMPARE(engine->state().volume, 0.8);
        QCOMPARE(timer->remainingText(), QStringLiteral("30:00"));
        advance(30min);
        QCOMPARE(engine->state().status, PlayStatus::paused);
        QCOMPARE(engine->state().volume, 0.8);
    }

    // Stopping playback ends the timer and restores the volume, so an hour later nothing has
    // paused or changed it.
    void stoppingPlaybackEndsTheTimer()
    {
        playStation(0.7);
        timer->start(15);
        advance(15min - 2s);
        auto stopping = startTask(engine->stop());
        QVERIFY(waitFor(stopping));
        QVERIFY(!timer->isActive());
        QCOMPARE(engine->state().volume, 0.7);
        advance(1h);
        QCOMPARE(engine->state().status, PlayStatus::stopped);
    }

    // A 600 s duration and a 590 s position leave 10 s, which is already inside the fade. At 595 s
    // the volume has dropped. Completion ends the timer even though the last position reported is
    // 599.2 s. QTRY_COMPARE keeps running the event loop until the volume comes back.
    void untilTheEpisodeEndsEndsWhereTheEpisodeDoes()
    {
        startDetachedForTest(engine->setVolume(0.6));
        player->setOpensImmediately(true);
        PodcastEpisode episode;
        episode.episodeId = QStringLiteral("ep-sleep");
        episode.title = QStringLiteral("Bedtime");
        episode.audioUrl = QStringLiteral("http://127.0.0.1:9/bedtime.mp3");
        startDetachedForTest(engine->playEpisode(episode, Podcast{}));
        player->emitStatus(AudioPlayer::ProcessingState::Ready, true);
        player->emitDuration(600s);
        player->emitPosition(590s);
        QVERIFY(timer->canWaitForItemEnd());
        timer->startUntilItemEnds();
        QCOMPARE(timer->remainingText(), QStringLiteral("0:10"));
        player->emitPosition(595s);
        QVERIFY(engine->state().volume < 0.6);
        // The player's last position comes a little before the end; the end is the end.
        player->emitPosition(599'200ms);
        player->complete();
        QVERIFY(!timer->isActive());
        QCOMPARE(engine->state().status, PlayStatus::paused);
        QTRY_COMPARE(engine->state().volume, 0.6);
        QCOMPARE(time->scheduler.pendingTimers(), 0);
    }

    // Live radio has no item end, so starting until the end changes nothing and adds no timers to
    // the engine's own.
    void liveRadioCannotWaitForAnItemEnd()
    {
        playStation(0.5);
        const int engineTimers = time->scheduler.pendingTimers();
        QVERIFY(!timer->canWaitForItemEnd());
        timer->startUntilItemEnds();
        QVERIFY(!timer->isActive());
        QCOMPARE(time->scheduler.pendingTimers(), engineTimers);
    }
};

QTEST_GUILESS_MAIN(SleepTimerTest)
#include "sleep_timer_test.moc"
