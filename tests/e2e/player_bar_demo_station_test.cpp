// The player bar over the real engine and libmpv (no sound output), playing a demo station
// of the real halcyra-server found through the directory: it reaches "playing" and the
// station's in-stream title shows in the bar.

#include "plugins/mpv/mpv_audio_player.h"

#include "core/registry.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"
#include "providers/radio_providers.h"
#include "theme/neu_style.h"

#include "await_task.h"
#include "fake_platform.h"
#include "host/demo_server_process.h"

#include <QQmlComponent>
#include <QScopeGuard>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Registers the Halcyra QML module's types; it must run before any component imports Halcyra.
extern void qml_register_types_Halcyra();

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

class PlayerBarDemoStationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Types and style are set once, before the test builds its QML window.
        qml_register_types_Halcyra();
        useNeuStyle();
    }

    void aDemoStationPlaysWithItsTitleInTheBar()
    {
        // The server binary path comes from the build; this process lives only for this test.
        DemoServerProcess server;
        QVERIFY2(server.start(QStringLiteral(HALCYRA_SERVER_BIN)), qPrintable(server.error()));

        FakePlatform platform;
        // Every audio player the platform makes is an mpv one with null audio output and a 15 s
        // network timeout, so streams decode without sound.
        platform.platform.setAudioPlayerFactory([] {
            return std::unique_ptr<AudioPlayer>(
                std::make_unique<host::MpvAudioPlayer>(host::MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 15s}));
        });
        Registry registry(platform.platform);
        // The settings override points the service URL at this server before anything reads it.
        registry.overrideWith(appSettingsProvider, [url = server.baseUrl()](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
        });
        // QML reaches the registry through the global instance; the guard clears it on every exit,
        // including an early return from a failed check, so it never outlives registry.
        Registry::setInstance(&registry);
        const auto resetInstance = qScopeGuard([] { Registry::setInstance(nullptr); });

        // The station as the directory lists it.
        const QList<RadioStation> lofi = awaitTask(registry.read(radioApiProvider)->stationsByTag(QStringLiteral("lofi"), 10, 0));
        QVERIFY(!lofi.isEmpty());
        const RadioStation station = lofi.first();
        QCOMPARE(station.name, QStringLiteral("Halcyra Lofi Loop"));

        QQmlEngine qml;
        qml.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&qml);
        // A window holding one PlayerBar named "bar"; QML reads the engine through the registry
        // instance set above.
        component.setData("import QtQuick\nimport Halcyra\n"
                          "Window { width: 640; height: 80; visible: true; PlayerBar { objectName: \"bar\"; width: parent.width } }",
                          QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        auto *bar = window->findChild<QQuickItem *>(QStringLiteral("bar"));
        QVERIFY(bar);
        // The bar stays hidden while nothing plays.
        QVERIFY(!bar->isVisible());

        auto engine = registry.read(audioPlayerProvider);
        // Up to 20 s for play to return, then up to 10 s for the status to reach playing.
        awaitTask(engine->play(station), 20s);
        QTRY_COMPARE_WITH_TIMEOUT(engine->state().status, PlayStatus::playing, 10000);
        QVERIFY(bar->isVisible());
        auto *title = bar->findChild<QQuickItem *>(QStringLiteral("barTitle"));
        auto *subtitle = bar->findChild<QQuickItem *>(QStringLiteral("barSubtitle"));
        QVERIFY(title && subtitle);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Halcyra Lofi Loop"));
        // The in-stream title arrives some time after playback starts, so it is polled for up to
        // 15 s.
        QTRY_VERIFY_WITH_TIMEOUT(subtitle->property("text").toString().startsWith(QStringLiteral("Halcyra Lofi - ")), 15000);

        awaitTask(engine->stop());
        QTRY_VERIFY(!bar->isVisible());
        // One more frame lets the scene graph release what the hidden bar drew.
        QVERIFY(!window->grabWindow().isNull());
        // The window goes first and its deferred deletes are flushed before the engine is
        // disposed, so the bar never outlives the engine it shows.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine->dispose();
    }
};

QTEST_MAIN(PlayerBarDemoStationTest)
#include "player_bar_demo_station_test.moc"
