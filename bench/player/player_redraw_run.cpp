// Frames drawn and CPU used while a live station plays with the player bar, the now-playing
// screen, or the now-playing screen with a growing local live window on screen. Position
// reports arrive every second, as from the real player. A whole run, not a micro-benchmark:
//   player_redraw_run [seconds per scenario, default 10]
// Run it with QT_QPA_PLATFORM=offscreen (and QT_QUICK_BACKEND=software to match the app).

#include "core/registry.h"
#include "core/scheduler.h"
#include "core/start_detached.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"
#include "theme/neu_style.h"

#include "fake_platform.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTextStream>

#include <sys/resource.h>

#include <chrono>

// Registers the QML types of the Halcyra module; it must run before the window's QML imports
// Halcyra.
extern void qml_register_types_Halcyra();

using namespace halcyra;
using namespace std::chrono_literals;

namespace {
// User plus system CPU of the whole process, as microseconds.
std::chrono::microseconds cpuTime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto toMicros = [](const timeval &t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
    return toMicros(usage.ru_utime) + toMicros(usage.ru_stime);
}

// Lets the event loop run for a while on the app's scheduler.
void runFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    // The handle stays in a local for the whole exec, and the loop quits when the scheduler's
    // timer fires.
    TimerHandle done = Scheduler::current().singleShot(duration, [&loop] { loop.quit(); });
    loop.exec();
}

// The first page holds only the player bar; openNowPlaying pushes the now-playing screen onto the
// stack and is called from C++ by name.
const char *windowQml = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Halcyra
ApplicationWindow {
    function openNowPlaying() { navigator.push(Routes.screenFor("/now-playing").toString()) }
    width: 1100; height: 720; visible: true
    color: Theme.surface
    StackView {
        id: navigator
        anchors.fill: parent
        initialItem: Page {
            background: Rectangle { color: Theme.surface }
            PlayerBar { width: parent.width; anchors.bottom: parent.bottom }
        }
    }
}
)";

// Each scenario picks whether the now-playing screen is opened and whether the station has a
// growing live window.
struct Scenario {
    const char *name;
    bool nowPlaying;
    bool liveWindow;
};
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    qml_register_types_Halcyra();
    useNeuStyle();
    test::FakePlatform platform;
    Registry registry(platform.platform);
    // Points the service at loopback port 9.
    registry.overrideWith(appSettingsProvider, [](Ref &) {
        return std::make_shared<AppSettings>(AppSettings{.serviceUrl = QStringLiteral("http://127.0.0.1:9")});
    });
    // Made the global registry so that the QML types created below can reach it.
    Registry::setInstance(&registry);
    auto engine = registry.read(audioPlayerProvider);
    // The fake player created by reading the engine; opening at once makes play reach the player
    // without waiting.
    test::FakeAudioPlayer *player = platform.audioPlayers.last();
    player->setOpensImmediately(true);

    QQmlEngine qml;
    qml.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&qml);
    component.setData(windowQml, QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    // A null cast means the component failed to create a window, and its errors are printed.
    if (!window) {
        QTextStream(stderr) << component.errorString();
        return 1;
    }
    int frames = 0;
    // Counts every swapped frame; the count is reset before each measured span.
    QObject::connect(window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });

    QTextStream out(stdout);
    out << "scenario\tframes/s\tCPU %\n";
    const Scenario scenarios[] = {{"player bar", false, false}, {"now playing", true, false}, {"now playing, live window", true, true}};
    for (const Scenario &scenario : scenarios) {
        RadioStation station;
        station.stationuuid = QStringLiteral("bench");
        station.name = QStringLiteral("Radio Swiss Jazz");
        station.country = QStringLiteral("Switzerland");
        station.codec = QStringLiteral("MP3");
        station.bitrate = 128;
        station.tags = QStringLiteral("jazz,swing,bebop");
        // The live-window scenario plays an HLS playlist address, the others a plain MP3 address.
        station.url = scenario.liveWindow ? QStringLiteral("http://127.0.0.1:9/live/index.m3u8") : QStringLiteral("http://127.0.0.1:9/live.mp3");
        startDetached(engine->play(station), QStringLiteral("Bench play failed: "));
        player->emitStreamTitle(QStringLiteral("Miles Davis - So What"));
        if (scenario.nowPlaying)
            QMetaObject::invokeMethod(root.get(), "openNowPlaying");
        // Let the screen settle: transitions and the first frames are not what is measured.
        runFor(1500ms);

        int second = 0;
        // Once a second, reports a position of 60 plus the elapsed seconds; in the live-window
        // scenario the duration grows with it, e.g. second 3 gives 63 s for both.
        TimerHandle reports = Scheduler::current().periodic(1s, [&] {
            ++second;
            if (scenario.liveWindow)
                player->emitDuration(std::chrono::seconds(60 + second));
            player->emitPosition(std::chrono::seconds(60 + second));
        });
        // Frames and CPU are measured from here, after the settling run.
        frames = 0;
        const auto cpuBefore = cpuTime();
        const auto wallBefore = Scheduler::current().elapsed();
        runFor(std::chrono::seconds(seconds));
        const auto wall = Scheduler::current().elapsed() - wallBefore;
        const auto cpu = cpuTime() - cpuBefore;
        reports.cancel();
        // With wall time in milliseconds, frames/s is frames times 1000 over wall, e.g. 600 frames
        // over 10,000 ms give 60.00. CPU % is CPU microseconds over 1000 over wall, times 100,
        // e.g. 2,500,000 µs give 25.00.
        out << scenario.name << '\t' << QString::number(frames * 1000.0 / double(wall.count()), 'f', 2) << '\t'
            << QString::number(100.0 * double(cpu.count()) / 1000.0 / double(wall.count()), 'f', 2) << '\n';
        out.flush();

        // Stops playback and waits, so each scenario starts back on the first page.
        startDetached(engine->stop(), QStringLiteral("Bench stop failed: "));
        runFor(1500ms); // the now-playing screen closes itself
    }
    // Disposes of the engine before the window is destroyed and the global registry is cleared.
    engine->dispose();
    root.reset();
    Registry::setInstance(nullptr);
    return 0;
}
