// Playback moving between two of a listener's computers, end to end: two engines (each its
// own preferences, so its own device id) signed in to one account of the real service, each
// over real libmpv (no sound output). The engines' heartbeats run on virtual time that starts
// at the real clock, so the service's dates are fresh to them; the service and playback are
// real.
#include "plugins/mpv/mpv_audio_player.h"

#include "app/notice_controller.h"
#include "app/session_prompts.h"
#include "core/virtual_scheduler.h"
#include "providers/audio_provider.h"
#include "services/device_identity.h"
#include "widgets/handoff_banner.h"

#include "await_task.h"
#include "fake_platform.h"
#include "signed_in_service.h"

#include <QHostInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {

// One of the listener's computers: its own platform, preferences, registry and engine.
struct Device {
    Device(SignedInService &service, const QString &name)
    {
        fake.platform.setAudioPlayerFactory([] {
            return std::unique_ptr<AudioPlayer>(
                    std::make_unique<host::MpvAudioPlayer>(host::MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 15s}));
        });
        service.useIn(registry);
        if (!name.isEmpty()) {
            // Both run on this machine: the second is told apart by name (its id is its own anyway).
            registry.overrideWith(deviceIdentityProvider, [name](Ref &ref) {
                DeviceIdentity identity = DeviceIdentityService(ref.platform().preferences(), name).load();
                return std::make_shared<DeviceIdentity>(identity);
            });
        }
        signedIn = service.signIn(registry);
        engine = registry.read(audioPlayerProvider);
    }
    ~Device()
    {
        try {
            awaitTask(engine->stop(), 20s);
        } catch (const std::exception &error) {
            qWarning("stopping the engine failed: %s", error.what());
        }
        fake.http->waitUntilIdle();
        engine.reset();
    }
    const PlayerState &state() const { return engine->state(); }
    QString name() { return registry.read(deviceIdentityProvider)->deviceName; }

    FakePlatform fake;
    Registry registry{fake.platform};
    bool signedIn = false;
    std::shared_ptr<AudioNotifier> engine;
};

} // namespace

class HandoffAgainstServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    SignedInService service;

    RadioStation talk() const
    {
        RadioStation station;
        station.stationuuid = QStringLiteral("demo-talk");
        station.name = QStringLiteral("Halcyra Talk");
        station.url = service.stationUrl(QStringLiteral("talk"));
        return station;
    }

    // One heartbeat of every engine, and time for what it sends and answers.
    void heartbeat(Device &a, Device &b)
    {
        time->scheduler.advance(AudioNotifier::takeoverCheckInterval);
        QVERIFY(a.fake.http->waitUntilIdle(15000));
        QVERIFY(b.fake.http->waitUntilIdle(15000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // No mirrors: the station goes through the relay, and no encoder runs for it.
        QVERIFY2(service.start({QStringLiteral("--max-mirrors"), QStringLiteral("0")}), qPrintable(service.error()));
        time = std::make_unique<ScopedVirtualTime>(QDateTime::currentDateTimeUtc());
    }
    void cleanupTestCase() { time.reset(); }

    void playbackMovesToTheOtherComputerAndBack()
    {
        Device a(service, QString());
        QVERIFY2(a.signedIn, qPrintable(service.error()));
        Device b(service, QStringLiteral("Study laptop"));
        QVERIFY2(b.signedIn, qPrintable(service.error()));
        QVERIFY(a.registry.read(deviceIdentityProvider)->deviceId != b.registry.read(deviceIdentityProvider)->deviceId);
        Registry::setInstance(&a.registry);
        const auto noInstance = qScopeGuard([] { Registry::setInstance(nullptr); });
        SessionPrompts frameOfA(a.registry, nullptr);
        NoticeController &noticesOfA = *a.registry.read(noticeControllerProvider);
        QSignalSpy snackBarsOfA(&noticesOfA, &NoticeController::snackBarChanged);

        // A plays; B, idle, offers to continue it.
        awaitTask(a.engine->play(talk()), 45s);
        QTRY_COMPARE_WITH_TIMEOUT(a.state().status, PlayStatus::playing, 15000);
        QVERIFY(a.fake.http->waitUntilIdle());
        HandoffBannerController banner(&b.registry, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(banner.shown(), 10000);
        QCOMPARE(banner.text(), QStringLiteral("Continue \u201CHalcyra Talk\u201D \u2014 last played on ") + a.name());

        // B continues; A stops at its next look, with the notice, shown once and cleared.
        banner.continuePlayback();
        QVERIFY(!banner.shown());
        QTRY_COMPARE_WITH_TIMEOUT(b.state().status, PlayStatus::playing, 30000);
        QCOMPARE(b.state().station->name, QStringLiteral("Halcyra Talk"));
        QVERIFY(b.fake.http->waitUntilIdle());
        snackBarsOfA.clear();
        heartbeat(a, b);
        QTRY_COMPARE_WITH_TIMEOUT(a.state().status, PlayStatus::stopped, 10000);
        QTRY_VERIFY(!snackBarsOfA.isEmpty());
        QCOMPARE(noticesOfA.snackBarText(), QStringLiteral("Playback moved to Study laptop"));
        QVERIFY(!a.state().takeoverNotice);
        QVERIFY(!a.state().station);
        // B found its own record and goes on.
        QCOMPARE(b.state().status, PlayStatus::playing);
        noticesOfA.hideCurrentSnackBar();

        // A takes it back, B stops; B plays again, and A is told the same thing again.
        awaitTask(a.engine->play(talk()), 45s);
        QTRY_COMPARE_WITH_TIMEOUT(a.state().status, PlayStatus::playing, 15000);
        QVERIFY(a.fake.http->waitUntilIdle());
        heartbeat(a, b);
        QTRY_COMPARE_WITH_TIMEOUT(b.state().status, PlayStatus::stopped, 10000);
        QCOMPARE(b.state().takeoverNotice, std::optional<QString>(QStringLiteral("Playback moved to ") + a.name()));
        QCOMPARE(a.state().status, PlayStatus::playing);

        awaitTask(b.engine->play(talk()), 45s);
        QTRY_COMPARE_WITH_TIMEOUT(b.state().status, PlayStatus::playing, 15000);
        QVERIFY(b.fake.http->waitUntilIdle());
        snackBarsOfA.clear();
        heartbeat(a, b);
        QTRY_COMPARE_WITH_TIMEOUT(a.state().status, PlayStatus::stopped, 10000);
        QTRY_VERIFY(!snackBarsOfA.isEmpty());
        QCOMPARE(noticesOfA.snackBarText(), QStringLiteral("Playback moved to Study laptop"));
    }
};

QTEST_GUILESS_MAIN(HandoffAgainstServerTest)
#include "handoff_against_server_test.moc"
