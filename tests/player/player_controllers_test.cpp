/*
 * Drives the player bar, the now-playing screen, the speaker list and the timeline model against
 * the real audio engine. The fake platform's audio player finishes opening only when told to, and
 * a virtual scheduler stands in for time. init builds the registry with overrides for the
 * settings, the speaker search and the user's stations, then reads the engine; cleanup waits for
 * HTTP to go idle before tearing down. Each slot plays stations through playToPlaying or engine
 * calls, then checks what the controllers show and which calls reach the fake player, the
 * navigation requests or the fakes.
 */
#include "app/navigation_requests.h"
#include "core/virtual_scheduler.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"
#include "screens/now_playing/dvr_timeline_model.h"
#include "screens/now_playing/now_playing_controller.h"
#include "widgets/player/player_controller.h"
#include "widgets/player/speaker_list_model.h"

#include "await_task.h"
#include "fake_platform.h"
#include "player_fixtures.h"
#include "test_http_server.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;
using ProcessingState = AudioPlayer::ProcessingState;

namespace {
// Builds a station in Austria; without an address its stream URL is a loopback address on port 9
// ending in the uuid, and the .m3u8 addresses passed in later slots make the station rewindable.
RadioStation station(QString name, QString uuid, QString address = {})
{
    RadioStation s;
    s.stationuuid = uuid;
    s.name = std::move(name);
    s.country = QStringLiteral("Austria");
    s.url = address.isEmpty() ? QStringLiteral("http://127.0.0.1:9/") + uuid : address;
    return s;
}
} // namespace

// The player's controllers over the real engine with a fake audio player: what they show
// follows the engine, and their buttons reach it.
class PlayerControllersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    // Serves the HTTP requests sent to the service URL the settings override points at.
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;
    std::shared_ptr<ScriptedSpeakerSearch> search;
    std::shared_ptr<FakeUserStations> userStations;
    std::shared_ptr<AudioNotifier> engine;
    // Points at the fake audio player taken from the platform in init; QPointer becomes null if
    // that player is destroyed.
    QPointer<FakeAudioPlayer> player;

    // Plays a station to "playing"; the list is its skip context.
    void playToPlaying(const RadioStation &s, QList<RadioStation> context = {})
    {
        // The engine's play is started as a task, but the fake player holds the open until
        // finishOpen, so the task can complete only after that call.
        auto probe = startTask(engine->play(s, std::move(context)));
        QVERIFY(player->isOpenPending());
        player->finishOpen();
        QVERIFY(waitFor(probe));
        QCOMPARE(engine->state().status, PlayStatus::playing);
    }

private Q_SLOTS:
    void init()
    {
        // Virtual time is created first so that everything built after it runs on the scheduler
        // the tests advance.
        time = std::make_unique<ScopedVirtualTime>();
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        // Every POST under the station path gets the default scripted reply.
        server->route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        // The overrides are installed before audioPlayerProvider is read at the end of init.
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        search = std::make_shared<ScriptedSpeakerSearch>();
        registry->overrideWith(sonosProvider, [search = search](Ref &) {
            return std::make_shared<SonosNotifier>(ScriptedSpeakerSearch::searchFor(search));
        });
        userStations = std::make_shared<FakeUserStations>();
        registry->overrideWith(userStationsAccessProvider, [stations = userStations](Ref &) -> std::shared_ptr<UserStationsAccess> {
            return stations;
        });
        engine = registry->read(audioPlayerProvider);
        // The player is taken as the last audio player the fake platform made, once the engine has
        // been read.
        player = platform->audioPlayers.last();
    }
    void cleanup()
    {
        // Pending HTTP work must finish before teardown; then the engine goes before the registry,
        // and virtual time goes last.
        QVERIFY(platform->http->waitUntilIdle());
        engine.reset();
        registry.reset();
        userStations.reset();
        platform.reset();
        server.reset();
        time.reset();
    }

    // The bar shows the station's name, with its country as the subtitle until a stream title
    // replaces it.
    void barFollowsTheStationAndItsTitle()
    {
        PlayerController bar;
        bar.setRegistry(registry.get());
        QVERIFY(!bar.hasItem());
        QSignalSpy changes(&bar, &PlayerController::viewChanged);
        playToPlaying(station(QStringLiteral("Ö1"), QStringLiteral("oe1")));
        QVERIFY(bar.hasItem());
        QCOMPARE(bar.title(), QStringLiteral("Ö1"));
        QCOMPARE(bar.subtitle(), QStringLiteral("Austria"));
        QVERIFY(bar.playing());
        QCOMPARE(bar.artwork(), int(PlayerController::StationFavicon));
        QCOMPARE(bar.fullScreenRoute(), QStringLiteral("/now-playing"));

        player->emitStreamTitle(QStringLiteral("Mozart - Symphony No. 40"));
        QCOMPARE(bar.subtitle(), QStringLiteral("Mozart - Symphony No. 40"));
        // Position reports change nothing the bar shows: no redraw.
        changes.clear();
        player->emitPosition(5s);
        player->emitPosition(6s);
        QCOMPARE(changes.size(), 0);
    }

    void barTapAsksForTheFullScreenPlayerOfWhatIsLoaded()
    {
        PlayerController bar;
        bar.setRegistry(registry.get());
        // Spies on the registry's navigation requests to see which screen the bar asks for.
        QSignalSpy requests(registry->read(navigationRequestsProvider).get(), &NavigationRequests::screenRequested);
        // Nothing loaded: nothing to open.
        QVERIFY(!bar.openFullScreen());
        QCOMPARE(requests.size(), 0);

        playToPlaying(station(QStringLiteral("Ö1"), QStringLiteral("oe1")));
        QVERIFY(bar.openFullScreen());
        QCOMPARE(requests.size(), 1);
        // The request's first argument is the URL of the now-playing QML screen.
        QCOMPARE(requests.at(0).at(0).toUrl(), QUrl(QStringLiteral("qrc:/Halcyra/screens/now_playing/NowPlayingScreen.qml")));
    }

    void playPauseAndStopReachTheEngine()
    {
        PlayerController bar;
        bar.setRegistry(registry.get());
        bar.togglePlayPause(); // nothing loaded: nothing to do
        QVERIFY(!player->calls.contains(QStringLiteral("pause")));
        playToPlaying(station(QStringLiteral("Jazz"), QStringLiteral("jazz")));
        bar.togglePlayPause();
        QCOMPARE(player->calls.last(), QStringLiteral("pause"));
        // Pause is recorded as a call, but the engine turns paused only when the player reports
        // that it stopped playing.
        player->emitPlaying(false);
        QCOMPARE(engine->state().status, PlayStatus::paused);
        QVERIFY(!bar.playing());
        bar.togglePlayPause();
        QCOMPARE(player->calls.last(), QStringLiteral("play"));

        // The third argument decides Escape: with it true, Escape closes the full-screen player,
        // with it false it does nothing, while Space toggles playback.
        QCOMPARE(bar.handleWindowKey(Qt::Key_Space, Qt::NoModifier, false), int(PlayerController::TogglePlayback));
        QCOMPARE(bar.handleWindowKey(Qt::Key_Escape, Qt::NoModifier, true), int(PlayerController::CloseFullScreen));
        QCOMPARE(bar.handleWindowKey(Qt::Key_Escape, Qt::NoModifier, false), int(PlayerController::NoKeyAction));

        bar.stop();
        // The bar's item is polled for after stop, not checked at once.
        QTRY_VERIFY(!bar.hasItem());
        QCOMPARE(player->calls.last(), QStringLiteral("stop"));
    }

    // At 0.2 the symbol is low; muting sets both the engine and the player to 0, and unmuting goes
    // to 0.33, not back to 0.2; a volume above 1 is held at 1.
    void muteTogglesBetweenSilenceAndAThird()
    {
        PlayerController row;
        row.setRegistry(registry.get());
        row.setVolume(0.2);
        QCOMPARE(row.volumeSymbol(), QStringLiteral("volumeLow"));
        row.toggleMute();
        QCOMPARE(engine->state().volume, 0.0);
        QCOMPARE(player->volume, 0.0);
        QCOMPARE(row.volumeSymbol(), QStringLiteral("volumeMuted"));
        row.toggleMute();
        QCOMPARE(engine->state().volume, 0.33);
        row.setVolume(1.5);
        QCOMPARE(row.volume(), 1.0);
        QCOMPARE(row.volumeSymbol(), QStringLiteral("volumeHigh"));
    }

    void speakerListFollowsTheSearchAndTheSelection()
    {
        SpeakerListModel list;
        list.setRegistry(registry.get());
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Row 0 is this device, checked before any speaker is chosen.
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.data(list.index(0), SpeakerListModel::NameRole).toString(), QStringLiteral("This device"));
        QCOMPARE(list.data(list.index(0), SpeakerListModel::SymbolRole).toString(), QStringLiteral("computer"));
        QVERIFY(list.data(list.index(0), SpeakerListModel::CheckedRole).toBool());

        // With hold set the search stays open, so the list reports discovering and keeps its one
        // row until release.
        search->hold = true;
        search->found = {loopbackSpeaker(QStringLiteral("Kitchen")), loopbackSpeaker(QStringLiteral("Living Room"), 2)};
        list.scan();
        QVERIFY(list.discovering());
        QCOMPARE(list.rowCount(), 1);
        search->release();
        QTRY_VERIFY(!list.discovering());
        // Found speakers follow this device in the order they were found.
        QCOMPARE(list.rowCount(), 3);
        QCOMPARE(list.data(list.index(1), SpeakerListModel::NameRole).toString(), QStringLiteral("Kitchen"));
        QCOMPARE(list.data(list.index(2), SpeakerListModel::SymbolRole).toString(), QStringLiteral("speaker"));

        // Selecting a row makes its speaker the active target and moves the check mark off this
        // device.
        list.select(2);
        QCOMPARE(registry->read(sonosProvider)->state().activeTarget.name, QStringLiteral("Living Room"));
        QVERIFY(!list.data(list.index(0), SpeakerListModel::CheckedRole).toBool());
        QVERIFY(list.data(list.index(2), SpeakerListModel::CheckedRole).toBool());
        list.select(7); // no such row
        // A row out of range leaves the active target as it was.
        QCOMPARE(registry->read(sonosProvider)->state().activeTarget.name, QStringLiteral("Living Room"));

        // A new search rebuilds every entry; the selected speaker keeps its check mark.
        search->hold = false;
        list.scan();
        QTRY_VERIFY(!list.discovering());
        QVERIFY(list.data(list.index(2), SpeakerListModel::CheckedRole).toBool());
        // Each scan runs one search.
        QCOMPARE(search->calls, 2);
    }

    // A failed search keeps the rows from the one before, and an empty result leaves only this
    // device.
    void aFailedSearchKeepsTheListAndAnEmptyOneLeavesThisDevice()
    {
        SpeakerListModel list;
        list.setRegistry(registry.get());
        search->found = {loopbackSpeaker(QStringLiteral("Kitchen"))};
        list.scan();
        QTRY_COMPARE(list.rowCount(), 2);
        search->fails = true;
        list.scan();
        QTRY_VERIFY(!list.discovering());
        QCOMPARE(list.rowCount(), 2);
        search->fails = false;
        search->found = {};
        list.scan();
        QTRY_COMPARE(list.rowCount(), 1);
        QVERIFY(!list.discovering());
    }

    void nowPlayingShowsTheStationAndSkipsWithinItsList()
    {
        NowPlayingController screen;
        screen.setRegistry(registry.get());
        QVERIFY(!screen.hasStation());
        const QList<RadioStation> list{station(QStringLiteral("A"), QStringLiteral("a")), station(QStringLiteral("B"), QStringLiteral("b")),
                                       station(QStringLiteral("C"), QStringLiteral("c"))};
        // C is the last of three in its list, so next wraps to A and previous from A goes back
        // round to C.
        playToPlaying(list[2], list);
        QVERIFY(screen.hasStation());
        QCOMPARE(screen.name(), QStringLiteral("C"));
        QVERIFY(screen.canSkip());
        QVERIFY(!screen.rewindable());

        screen.next(); // wraps to the first
        QTRY_COMPARE(engine->state().station->stationuuid, QStringLiteral("a"));
        QCOMPARE(screen.name(), QStringLiteral("A"));
        // The fake player holds each skip's open until finishOpen, so it is finished before the
        // next step.
        player->finishOpen();
        screen.previous(); // and back round to the last
        QTRY_COMPARE(engine->state().station->stationuuid, QStringLiteral("c"));
        player->finishOpen();

        // Played from nowhere (or from a list without it): nothing to skip to.
        playToPlaying(station(QStringLiteral("D"), QStringLiteral("d")), list);
        // D is not in the list it was played with, so next leaves D as the station.
        QVERIFY(!screen.canSkip());
        screen.next();
        QCOMPARE(engine->state().station->stationuuid, QStringLiteral("d"));

        // Stopping removes the station and sends viewChanged exactly once.
        QSignalSpy gone(&screen, &NowPlayingController::viewChanged);
        awaitTask(engine->stop());
        QVERIFY(!screen.hasStation());
        QCOMPARE(gone.size(), 1);
    }

    // The star appears when the fake account signs in; toggling adds or removes the uuid in the
    // user's stations, and the filled state is polled because it follows that change.
    void starFollowsTheAccountAndTheUsersStations()
    {
        NowPlayingController screen;
        screen.setRegistry(registry.get());
        playToPlaying(station(QStringLiteral("Jazz"), QStringLiteral("jazz")));
        QVERIFY(!screen.starVisible());
        screen.toggleStar(); // signed out: nothing happens
        QVERIFY(userStations->stationuuids.isEmpty());

        userStations->setSignedIn(true);
        QVERIFY(screen.starVisible());
        QVERIFY(!screen.starFilled());
        screen.toggleStar();
        QTRY_VERIFY(screen.starFilled());
        QVERIFY(userStations->stationuuids.contains(QStringLiteral("jazz")));
        QCOMPARE(screen.starTooltip(), QStringLiteral("Remove from My Stations"));
        screen.toggleStar();
        QTRY_VERIFY(!screen.starFilled());
        QVERIFY(userStations->stationuuids.isEmpty());
    }

    // Before a duration is reported the bar is flat, and nudges and taps send no seek. With a 120
    // s window at live the reachable part starts at 480, and each 30 s nudge seeks in
    // milliseconds, held within the window.
    void liveWindowNudgesAndTapsSeekTheLocalPlayer()
    {
        NowPlayingController screen;
        screen.setRegistry(registry.get());
        DvrTimelineModel timeline;
        timeline.setRegistry(registry.get());
        playToPlaying(station(QStringLiteral("Mirror"), QStringLiteral("hls"), QStringLiteral("http://127.0.0.1:9/live/index.m3u8")));
        QVERIFY(screen.rewindable());
        QVERIFY(!screen.rewindableNow());
        QVERIFY(timeline.visible() && timeline.flat() && !timeline.seekEnabled());
        screen.nudge(-30); // the window is too short yet
        timeline.seekTo(300);
        QVERIFY(!player->calls.last().startsWith(QStringLiteral("seek")));

        player->emitDuration(120s);
        // A 120 s duration with the position at 120 s puts the listener at live.
        player->emitPosition(120s);
        QVERIFY(screen.rewindableNow());
        QVERIFY(!timeline.flat() && timeline.seekEnabled());
        QCOMPARE(timeline.reachableStart(), 480.0);
        QCOMPARE(timeline.handleAt(), 600.0);

        screen.nudge(-30);
        // 120 - 30 = 90 s into the window.
        QTRY_COMPARE(player->calls.last(), QStringLiteral("seek 90000"));
        player->emitPosition(90s);
        // 90 s in a 120 s window is 30 s behind, so 600 - 30.
        QCOMPARE(timeline.handleAt(), 570.0);
        screen.nudge(30);
        QTRY_COMPARE(player->calls.last(), QStringLiteral("seek 120000"));
        player->emitPosition(10s);
        screen.nudge(-30); // not before the window's start
        // 10 - 30 would be -20, so the seek is held at 0.
        QTRY_COMPARE(player->calls.last(), QStringLiteral("seek 0"));
        timeline.seekTo(540); // a minute behind live
        // 600 - 540 = 60 s behind in a 120 s window seeks to 60 s; the tap's seek is compared at
        // once, without polling.
        QCOMPARE(player->calls.last(), QStringLiteral("seek 60000"));
    }

    // The screen is closed by the controller's request, which comes after the change that
    // removed the station (never from inside the engine's notification).
    void nowPlayingAsksToCloseOnlyOnceTheStationIsGone()
    {
        {
            NowPlayingController opened; // opened with nothing loaded
            opened.setRegistry(registry.get());
            QSignalSpy closing(&opened, &NowPlayingController::closeRequested);
            QCOMPARE(closing.size(), 0);
            // With nothing loaded, the close request is sent on the scheduler's next turn, not
            // while the registry is being set.
            time->scheduler.advance(0ms);
            QCOMPARE(closing.size(), 1);
        }
        playToPlaying(station(QStringLiteral("Jazz"), QStringLiteral("jazz")));
        NowPlayingController screen;
        screen.setRegistry(registry.get());
        QSignalSpy closing(&screen, &NowPlayingController::closeRequested);
        // With a station loaded, a second of virtual time brings no close request.
        time->scheduler.advance(1s);
        QCOMPARE(closing.size(), 0);

        awaitTask(engine->stop());
        QCOMPARE(closing.size(), 0); // not inside the stop's own notification
        // Advancing by zero runs the close that the stop deferred.
        time->scheduler.advance(0ms);
        QCOMPARE(closing.size(), 1);

        // A station that comes back before the request is sent keeps the screen.
        playToPlaying(station(QStringLiteral("Jazz"), QStringLiteral("jazz")));
        awaitTask(engine->stop());
        // Rock starts before the scheduler runs, so the close that the stop asked for is never
        // sent.
        playToPlaying(station(QStringLiteral("Rock"), QStringLiteral("rock")));
        time->scheduler.advance(1s);
        QCOMPARE(closing.size(), 1);
    }

    // nudgeBack and nudgeForward step by 30 s: 100 s goes to 70 s, and 70 s goes back to 100 s.
    void theTransportRowsStepsGoBackAndForward()
    {
        NowPlayingController screen;
        screen.setRegistry(registry.get());
        playToPlaying(station(QStringLiteral("Mirror"), QStringLiteral("hls"), QStringLiteral("http://127.0.0.1:9/live/index.m3u8")));
        player->emitDuration(120s);
        player->emitPosition(100s);
        screen.nudgeBack();
        QTRY_COMPARE(player->calls.last(), QStringLiteral("seek 70000"));
        player->emitPosition(70s);
        screen.nudgeForward();
        QTRY_COMPARE(player->calls.last(), QStringLiteral("seek 100000"));
    }
};

// Runs the test object without creating a GUI application.
QTEST_GUILESS_MAIN(PlayerControllersTest)
#include "player_controllers_test.moc"
