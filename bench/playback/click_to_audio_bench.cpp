// Click to audio: from the engine's play() to the first decoded audio (status "playing") on a
// demo MP3 station of the real halcyra-server, our engine over libmpv against the mpv command
// line (--no-video --ytdl=no --ao=null, timed from its start to its first "AO:" line, when its
// audio output opens on the first decoded audio). The two are measured alternately, so that
// load on the machine falls on both alike. Ports other than the player are the tests' fakes:
// they take no part in starting playback.
//
// usage: click_to_audio_bench [SAMPLES (10)] [STATION PATH (/demo/lofi)]

#include "playback_bench_support.h"
#include "plugins/mpv/mpv_audio_player.h"

#include "core/registry.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"

#include "await_task.h"
#include "fake_platform.h"
#include "host/demo_server_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace halcyra;
using namespace halcyra::test;
using namespace halcyra::bench;
using namespace std::chrono_literals;

namespace {

// Seconds from play() to status playing, or a negative value when it did not get there.
double engineSample(AudioNotifier &engine, const RadioStation &station)
{
    return secondsToPlaying(engine, station, 20s);
}

// Seconds from starting mpv to its first "AO:" line, or a negative value.
double commandLineSample(const QString &mpv, const QString &address)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    process.start(mpv, {QStringLiteral("--no-config"), QStringLiteral("--no-video"), QStringLiteral("--ytdl=no"),
                        QStringLiteral("--ao=null"), QStringLiteral("--quiet"), QStringLiteral("--msg-level=ao=info"),
                        address});
    double seconds = -1;
    spinUntil(
        [&] {
            output += process.readAll();
            if (output.contains("AO:")) {
                seconds = clock.nsecsElapsed() / 1e9;
                return true;
            }
            return process.state() == QProcess::NotRunning;
        },
        20000);
    process.kill();
    process.waitForFinished(5000);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 10;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/demo/lofi");
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));

    DemoServerProcess server;
    if (!server.start(QStringLiteral(HALCYRA_SERVER_BIN))) {
        std::fprintf(stderr, "click_to_audio_bench: %s\n", qPrintable(server.error()));
        return 1;
    }
    FakePlatform platform;
    platform.platform.setAudioPlayerFactory([] {
        return std::unique_ptr<AudioPlayer>(
            std::make_unique<host::MpvAudioPlayer>(host::MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 15s}));
    });
    Registry registry(platform.platform);
    registry.overrideWith(appSettingsProvider, [url = server.baseUrl()](Ref &) {
        return std::make_shared<AppSettings>(AppSettings{.serviceUrl = url});
    });
    auto engine = registry.read(audioPlayerProvider);
    RadioStation station;
    station.stationuuid = QStringLiteral("click-to-audio");
    station.name = QStringLiteral("Click to audio");
    station.url = server.baseUrl() + path;
    station.urlResolved = station.url;

    engineSample(*engine, station); // warm-up: libmpv's first start loads its codecs
    QList<double> ours;
    QList<double> commandLine;
    for (int i = 0; i < samples; ++i) {
        const double engineSeconds = engineSample(*engine, station);
        if (engineSeconds >= 0)
            ours << engineSeconds;
        const double mpvSeconds = mpv.isEmpty() ? -1 : commandLineSample(mpv, station.url);
        if (mpvSeconds >= 0)
            commandLine << mpvSeconds;
        std::printf("sample %d: engine %.3f s, mpv command line %.3f s\n", i + 1, engineSeconds, mpvSeconds);
    }
    engine->dispose();
    std::printf("click_to_audio_bench: station=%s samples=%d engine_median_s=%.3f", qPrintable(path), samples, median(ours));
    if (mpv.isEmpty())
        std::printf(" (mpv not installed: apt-get install mpv for the comparison)\n");
    else
        std::printf(" mpv_median_s=%.3f ratio=%.2f\n", median(commandLine), median(ours) / median(commandLine));
    // A sample that never got there makes the medians meaningless.
    return ours.size() == samples && (mpv.isEmpty() || commandLine.size() == samples) ? 0 : 1;
}
