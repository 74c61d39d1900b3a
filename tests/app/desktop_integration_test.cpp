/*
 * Tests the app's desktop behaviour over a fake platform, a local HTTP server and virtual time:
 * title notifications, keeping the last station, and resuming it at start. startApp builds a new
 * registry over the same fake platform, so preferences written during one start are read by the
 * next. Each test begins from the fresh start made in init. cleanup waits for pending HTTP
 * requests, then tears everything down in the reverse order of creation.
 */
#include "app/last_station.h"
#include "core/errors.h"
#include "app/title_notifier.h"
#include "core/virtual_scheduler.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"
#include "services/desktop_settings.h"

#include "await_task.h"
#include "fake_platform.h"
#include "test_http_server.h"

#include <QTest>

using namespace halcyra;
using namespace halcyra::test;

namespace {

// The desktop's notification area as the app sees it through its port.
class RecordingNotifications final : public DesktopNotifications {
public:
    // Keeps every notification in the order shown, so a test can count them and read each summary
    // and body.
    void show(const DesktopNotification &notification) override { shown.append(notification); }
    QList<DesktopNotification> shown;
};

RadioStation station(const QString &uuid, const QString &name)
{
    RadioStation s;
    s.stationuuid = uuid;
    s.name = name;
    s.url = s.urlResolved = QStringLiteral("http://127.0.0.1:9/") + uuid + QStringLiteral(".mp3");
    return s;
}

} // namespace

// What the app does around its window: titles announced, the last station kept and resumed.
class DesktopIntegrationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<Registry> registry;
    std::shared_ptr<AudioNotifier> engine;
    std::shared_ptr<DesktopSettings> settings;

    // A fresh start of the app over the same preferences.
    void startApp()
    {
        // Drops the old engine and settings before the registry that made them is replaced.
        engine.reset();
        settings.reset();
        registry = std::make_unique<Registry>(platform->platform);
        // Points the app's service address at the local server, so station POSTs go to the route
        // set up in init.
        registry->overrideWith(appSettingsProvider, [url = server->baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        engine = registry->read(audioPlayerProvider);
        settings = registry->read(desktopSettingsProvider);
        // The newest fake player opens streams at once, so a play reaches the playing status
        // without a scripted open.
        platform->audioPlayers.last()->setOpensImmediately(true);
    }
    void play(const RadioStation &s)
    {
        // Waits for the play task to finish, then requires the engine to be playing.
        auto probe = startTask(engine->play(s));
        QVERIFY(waitFor(probe));
        QCOMPARE(engine->state().status, PlayStatus::playing);
    }
    FakeAudioPlayer *player() const { return platform->audioPlayers.last(); }

private Q_SLOTS:
    void init()
    {
        time = std::make_unique<ScopedVirtualTime>();
        server = std::make_unique<TestHttpServer>();
        QVERIFY(server->listen());
        // Answers any POST under the station API with a default scripted reply.
        server->route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        platform = std::make_unique<FakePlatform>();
        startApp();
    }
    void cleanup()
    {
        // Waiting until HTTP is idle first means no request is still in flight when the server is
        // destroyed.
        QVERIFY(platform->http->waitUntilIdle());
        engine.reset();
        settings.reset();
        registry.reset();
        platform.reset();
        server.reset();
        time.reset();
    }

    void everySettingIsOffUntilTurnedOn()
    {
        QVERIFY(!settings->titleNotifications());
        QVERIFY(!settings->resumeLastStation());
        QVERIFY(!settings->keepPlayingInTray());
        settings->setTitleNotifications(true);
        // A setting turned on must still be on after a fresh start over the same preferences.
        startApp();
        QVERIFY(settings->titleNotifications());
    }

    void eachNewTitleIsAnnouncedOnceWhenTurnedOn()
    {
        RecordingNotifications notifications;
        TitleNotifier notifier(*registry, notifications, nullptr);
        play(station(QStringLiteral("jazz"), QStringLiteral("Radio Swiss Jazz")));
        player()->emitStreamTitle(QStringLiteral("Off - Not Shown"));
        // A title emitted while notifications are off is never announced, not even once they are
        // turned on.
        QVERIFY(notifications.shown.isEmpty());

        settings->setTitleNotifications(true);
        player()->emitStreamTitle(QStringLiteral("Miles Davis - So What"));
        // The repeated title gives no second notification, so three emissions make two
        // notifications.
        player()->emitStreamTitle(QStringLiteral("Miles Davis - So What"));
        player()->emitStreamTitle(QStringLiteral("John Coltrane - Naima"));
        QCOMPARE(notifications.shown.size(), 2);
        QCOMPARE(notifications.shown.at(0).summary, QStringLiteral("Miles Davis - So What"));
        // The body names the station that was playing when the title arrived.
        QCOMPARE(notifications.shown.at(0).body, QStringLiteral("Radio Swiss Jazz"));
        QCOMPARE(notifications.shown.at(1).summary, QStringLiteral("John Coltrane - Naima"));
    }

    void theStationThatPlayedIsResumedAtTheNextStart_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::addRow("turned on: it plays") << true;
        QTest::addRow("turned off: nothing plays") << false;
    }
    void theStationThatPlayedIsResumedAtTheNextStart()
    {
        QFETCH(bool, resume);
        {
            LastStation last(engine, settings);
            play(station(QStringLiteral("first"), QStringLiteral("First FM")));
            // The second station played is the one that must be kept and later resumed.
            play(station(QStringLiteral("second"), QStringLiteral("Second FM")));
            settings->setResumeLastStation(resume);
        }
        startApp();
        LastStation last(engine, settings);
        last.resumeAtStart();
        if (!resume) {
            QCOMPARE(engine->state().status, PlayStatus::stopped);
            // With resuming off, no stream is opened at all.
            QVERIFY(player()->openedUrls.isEmpty());
            return;
        }
        // Resuming finishes later, so the status is polled rather than checked once.
        QTRY_COMPARE(engine->state().status, PlayStatus::playing);
        QCOMPARE(engine->state().station->stationuuid, QStringLiteral("second"));
        QCOMPARE(player()->openedUrls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/second.mp3"))});
    }

    void aStationThatFailedIsNotKept()
    {
        LastStation last(engine, settings);
        play(station(QStringLiteral("good"), QStringLiteral("Good FM")));
        // Later opens stay pending until failOpen, so the failing play can be driven step by step.
        player()->setOpensImmediately(false);
        auto failing = startTask(engine->play(station(QStringLiteral("bad"), QStringLiteral("Bad FM"))));
        player()->failOpen(AppError(QStringLiteral("Connection refused")));
        QVERIFY(waitFor(failing));
        // The failed station does not replace the good one that was kept.
        QCOMPARE(settings->lastStation()->stationuuid, QStringLiteral("good"));
    }

    void anAddressFromTheCommandLineWinsOverResuming()
    {
        settings->setResumeLastStation(true);
        settings->setLastStation(station(QStringLiteral("kept"), QStringLiteral("Kept FM")));
        // The given station plays before resumeAtStart, and only one address is opened, so
        // resuming leaves it alone.
        play(station(QStringLiteral("given"), QStringLiteral("Given FM")));
        LastStation last(engine, settings);
        last.resumeAtStart();
        QCOMPARE(engine->state().station->stationuuid, QStringLiteral("given"));
        QCOMPARE(player()->openedUrls.size(), 1);
    }

    void whatWasKeptUnreadableIsIgnored_data()
    {
        QTest::addColumn<QVariant>("kept");
        // Each row is a kept value that cannot become a station. lastStation must read as empty
        // and nothing may play.
        QTest::addRow("not JSON") << QVariant(QByteArray("\x01\xff garbage"));
        QTest::addRow("JSON, not an object") << QVariant(QByteArray("[1,2,3]"));
        QTest::addRow("wrong types") << QVariant(QByteArray(R"({"stationuuid":7,"name":[],"url":{}})"));
        QTest::addRow("no address") << QVariant(QByteArray(R"({"stationuuid":"x","name":"X"})"));
    }
    void whatWasKeptUnreadableIsIgnored()
    {
        QFETCH(QVariant, kept);
        // Writes the raw value straight into the fake preferences under the settings' key, without
        // going through setLastStation.
        platform->preferences->values.insert(DesktopSettings::lastStationKey, kept);
        settings->setResumeLastStation(true);
        QVERIFY(!settings->lastStation());
        LastStation last(engine, settings);
        last.resumeAtStart();
        QCOMPARE(engine->state().status, PlayStatus::stopped);
        QVERIFY(player()->openedUrls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(DesktopIntegrationTest)
#include "desktop_integration_test.moc"
