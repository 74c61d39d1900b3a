/*
 * Tests TrayBridge, which links the desktop tray port to the audio engine, the desktop settings
 * and the main window. trayState checks the static mapping from PlayerState to tooltip and button
 * states. The other slots build a Registry on a FakePlatform, with app settings pointing at a
 * local server. They drive a RecordingTray that keeps whatever the bridge publishes and the
 * command sink it attaches. They check that closing hides the window only when
 * keep-playing-in-tray is on and a tray exists, and that tray commands reach the engine and its
 * state returns to the tray.
 */
#include "app/tray_bridge.h"
#include "core/virtual_scheduler.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"
#include "services/desktop_settings.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

using namespace halcyra;
using namespace halcyra::test;

Q_DECLARE_METATYPE(halcyra::PlayerState)

namespace {
// The desktop's tray as the app sees it through its port.
class RecordingTray final : public TrayIcon {
public:
    // Reports available only when the desktop has a tray and the icon has been made visible; the
    // close test varies the first.
    bool isAvailable() const override { return available && visible; }
    void setVisible(bool shown) override { visible = shown; }
    // Keeps the command sink so tests can press tray menu items through it.
    void attach(TrayCommands *attached) override { commands = attached; }
    void publish(const TrayState &next) override { state = next; }
    bool available = true;
    bool visible = false;
    TrayCommands *commands = nullptr;
    TrayState state;
};
} // namespace

class TrayBridgeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;
    std::shared_ptr<AudioNotifier> engine;
    std::shared_ptr<DesktopSettings> settings;

private Q_SLOTS:
    void initTestCase()
    {
        // Whether a close is accepted is what counts here; the quit that follows is Qt's.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    void trayState_data()
    {
        QTest::addColumn<PlayerState>("player");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("canStop");
        RadioStation station;
        station.stationuuid = QStringLiteral("jazz");
        station.name = QStringLiteral("Radio Swiss Jazz");
        // With nothing loaded, the tooltip is the app name and no button is active.
        QTest::addRow("nothing loaded") << PlayerState{} << QStringLiteral("Halcyra Radio") << QString() << false << false;
        PlayerState loading;
        loading.station = station;
        loading.status = PlayStatus::loading;
        // Loading counts as playing, and the station name fills the title until a stream title
        // arrives.
        QTest::addRow("opening, no title yet") << loading << QStringLiteral("Radio Swiss Jazz") << QString() << true << true;
        PlayerState titled = loading;
        titled.status = PlayStatus::playing;
        titled.streamTitle = QStringLiteral("Miles Davis - So What");
        QTest::addRow("a title under its station") << titled << QStringLiteral("Miles Davis - So What")
                                                   << QStringLiteral("Radio Swiss Jazz") << true << true;
        PlayerState paused = titled;
        paused.status = PlayStatus::paused;
        QTest::addRow("paused") << paused << QStringLiteral("Miles Davis - So What") << QStringLiteral("Radio Swiss Jazz")
                                << false << true;
    }
    void trayState()
    {
        QFETCH(PlayerState, player);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, playing);
        QFETCH(bool, canStop);
        const TrayState state = TrayBridge::trayState(player);
        QCOMPARE(state.tooltipTitle, title);
        QCOMPARE(state.tooltipText, text);
        QCOMPARE(state.playing, playing);
        // Play/pause is expected to be offered exactly when a station is loaded, in every row.
        QCOMPARE(state.canPlayPause, player.station.has_value());
        QCOMPARE(state.canStop, canStop);
    }

    void init()
    {
        // Virtual time is created first and reset last, so it spans everything built on it.
        time = std::make_unique<ScopedVirtualTime>();
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        // Answers any POST under this station path with a default reply, so such requests made
        // while a station plays get a response.
        server->route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        platform = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(platform->platform);
        // The app settings are replaced so the service URL points at the local server.
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        engine = registry->read(audioPlayerProvider);
        settings = registry->read(desktopSettingsProvider);
    }
    void cleanup()
    {
        // After HTTP goes idle, the engine and settings are released before the registry that made
        // them.
        QVERIFY(platform->http->waitUntilIdle());
        engine.reset();
        settings.reset();
        registry.reset();
        platform.reset();
        server.reset();
        time.reset();
    }

    void closingHidesToTheTrayOnlyWhenAskedAndATrayIsThere_data()
    {
        QTest::addColumn<bool>("keepPlaying");
        QTest::addColumn<bool>("trayThere");
        QTest::addColumn<bool>("closes");
        QTest::addRow("off: closing quits") << false << true << true;
        QTest::addRow("on, with a tray: hidden") << true << true << false;
        // Without a tray there is no way back to a hidden window, so the close is accepted.
        QTest::addRow("on, no tray to come back from: closing quits") << true << false << true;
    }
    void closingHidesToTheTrayOnlyWhenAskedAndATrayIsThere()
    {
        QFETCH(bool, keepPlaying);
        QFETCH(bool, trayThere);
        QFETCH(bool, closes);
        RecordingTray tray;
        tray.available = trayThere;
        QWindow window;
        window.resize(200, 100);
        window.show();
        TrayBridge bridge(*registry, tray, &window);
        // The icon stays hidden until the setting is turned on; the setting then drives its
        // visibility.
        QVERIFY(!tray.visible);
        settings->setKeepPlayingInTray(keepPlaying);
        QCOMPARE(tray.visible, keepPlaying);
        // close() returns whether the close was accepted; in either case the window ends up
        // hidden.
        QCOMPARE(window.close(), closes);
        QVERIFY(!window.isVisible());
        // Brought back from the tray.
        tray.commands->showWindow();
        QVERIFY(window.isVisible());
    }

    void theMenuReachesTheEngine()
    {
        RecordingTray tray;
        TrayBridge bridge(*registry, tray, nullptr);
        QCOMPARE(tray.state.tooltipTitle, QStringLiteral("Halcyra Radio"));
        // The engine's player is the last fake the platform made; opening immediately lets play
        // finish without waiting for a stream.
        FakeAudioPlayer *player = platform->audioPlayers.last();
        player->setOpensImmediately(true);
        RadioStation station;
        station.stationuuid = QStringLiteral("jazz");
        station.name = QStringLiteral("Radio Swiss Jazz");
        station.url = QStringLiteral("http://127.0.0.1:9/jazz.mp3");
        auto playing = startTask(engine->play(station));
        QVERIFY(waitFor(playing));
        player->emitStreamTitle(QStringLiteral("Miles Davis - So What"));
        QCOMPARE(tray.state.tooltipTitle, QStringLiteral("Miles Davis - So What"));
        QVERIFY(tray.state.playing);
        tray.commands->playPause();
        // The toggle reaches the fake player as a pause call, while the engine status changes
        // later, so QTRY_COMPARE polls for it.
        QCOMPARE(player->calls.last(), QStringLiteral("pause"));
        QTRY_COMPARE(engine->state().status, PlayStatus::paused);
        QVERIFY(!tray.state.playing);
        tray.commands->playPause();
        QTRY_COMPARE(engine->state().status, PlayStatus::playing);
        tray.commands->stop();
        QTRY_COMPARE(engine->state().status, PlayStatus::stopped);
        // Stop returns the tooltip to the app name.
        QCOMPARE(tray.state.tooltipTitle, QStringLiteral("Halcyra Radio"));
    }
};

QTEST_MAIN(TrayBridgeTest)
#include "tray_bridge_test.moc"
