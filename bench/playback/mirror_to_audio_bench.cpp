// Play to audio through the service's HLS mirror: from the engine's play() to status
// "playing" for a signed-in listener, on a station that is already mirrored (another listener
// keeps its mirror running) and on one that is not (each sample a station address the
// service has not mirrored yet, so a new mirror and its first segment are waited for),
// against the same engine playing the station directly (not signed in). The real
// halcyra-server with its demo stations and a loopback identity provider; samples of the
// three kinds alternate, so that load on the machine falls on all alike.
//
// usage: mirror_to_audio_bench [SAMPLES (7)] [SEGMENT SECONDS (the service's default, 6)]

#include "playback_bench_support.h"
#include "plugins/mpv/mpv_audio_player.h"

#include "core/registry.h"
#include "providers/audio_provider.h"

#include "await_task.h"
#include "fake_platform.h"
#include "signed_in_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

using namespace halcyra;
using namespace halcyra::test;
using namespace halcyra::bench;
using namespace std::chrono_literals;

namespace {

// Seconds from play() to status playing, or a negative value when it did not get there.
double playSample(AudioNotifier &engine, const RadioStation &station)
{
    return secondsToPlaying(engine, station, 60s);
}

RadioStation station(const QString &address, const QString &id)
{
    RadioStation s;
    s.stationuuid = id;
    s.name = id;
    s.url = address;
    s.urlResolved = address;
    return s;
}

QByteArray fetch(QNetworkAccessManager &network, QNetworkRequest request, const QByteArray &postBody = {})
{
    std::unique_ptr<QNetworkReply> reply(postBody.isNull() ? network.get(request) : network.post(request, postBody));
    spinUntil([&] { return reply->isFinished(); }, 60000);
    return reply->readAll();
}

// The first segment's duration in the mirror's playlist, 0 when there is none.
double firstSegmentSeconds(const QByteArray &playlist)
{
    static const QRegularExpression extinf(QStringLiteral("#EXTINF:([0-9.]+)"));
    const QRegularExpressionMatch match = extinf.match(QString::fromUtf8(playlist));
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

struct App {
    explicit App(SignedInService *service, const SignedInService &settingsFrom)
    {
        fake.platform.setAudioPlayerFactory([] {
            return std::unique_ptr<AudioPlayer>(
                    std::make_unique<host::MpvAudioPlayer>(host::MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 15s}));
        });
        settingsFrom.useIn(registry);
        if (service)
            signedIn = service->signIn(registry);
        engine = registry.read(audioPlayerProvider);
    }
    ~App() { engine->dispose(); }
    FakePlatform fake;
    Registry registry{fake.platform};
    bool signedIn = false;
    std::shared_ptr<AudioNotifier> engine;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 7;
    const QStringList extra = argc > 2 ? QStringList{QStringLiteral("--hls-segment-seconds"), QString::fromLocal8Bit(argv[2])}
                                       : QStringList{};

    SignedInService service;
    if (!service.start(extra)) {
        std::fprintf(stderr, "mirror_to_audio_bench: %s\n", qPrintable(service.error()));
        return 1;
    }
    App listener(&service, service);
    App direct(nullptr, service);
    if (!listener.signedIn) {
        std::fprintf(stderr, "mirror_to_audio_bench: %s\n", qPrintable(service.error()));
        return 1;
    }
    const QString lofi = service.stationUrl(QStringLiteral("lofi"));

    // Another listener's mirror of the station, running before the samples.
    QNetworkAccessManager network;
    QNetworkRequest start(QUrl(service.baseUrl() + QStringLiteral("/api/radio/hls/start")));
    start.setRawHeader("Authorization", "Bearer " + service.accessToken().toUtf8());
    start.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray started = fetch(network, start, QJsonDocument(QJsonObject{{QStringLiteral("url"), lofi}}).toJson());
    const QString playlist = QJsonDocument::fromJson(started).object().value(QStringLiteral("playlistUrl")).toString();
    if (playlist.isEmpty()) {
        std::fprintf(stderr, "mirror_to_audio_bench: no mirror: %s\n", started.constData());
        return 1;
    }
    const double firstSegment = firstSegmentSeconds(fetch(network, QNetworkRequest(QUrl(playlist))));

    // Warm-up: libmpv's first start loads its codecs.
    playSample(*direct.engine, station(lofi, QStringLiteral("warm-up")));
    QList<double> mirrored, fresh, straight;
    for (int i = 0; i < samples; ++i) {
        const double a = playSample(*listener.engine, station(lofi, QStringLiteral("mirrored")));
        // An address of the same stream that no one mirrors yet: a new mirror.
        const QString unmirrored = lofi + QStringLiteral("?n=%1").arg(i + 1);
        const double b = playSample(*listener.engine, station(unmirrored, QStringLiteral("new-%1").arg(i + 1)));
        const double c = playSample(*direct.engine, station(lofi, QStringLiteral("direct")));
        if (a >= 0)
            mirrored << a;
        if (b >= 0)
            fresh << b;
        if (c >= 0)
            straight << c;
        std::printf("sample %d: mirrored %.3f s, new mirror %.3f s, direct %.3f s\n", i + 1, a, b, c);
    }
    const double goalNew = 1.2 * (firstSegment + 1);
    std::printf("mirror_to_audio_bench: samples=%d first_segment_s=%.3f mirrored_median_s=%.3f (goal <= 1.5) "
                "new_mirror_median_s=%.3f (goal <= %.3f) direct_median_s=%.3f\n",
                samples, firstSegment, median(mirrored), median(fresh), goalNew, median(straight));
    const bool complete = mirrored.size() == samples && fresh.size() == samples && straight.size() == samples;
    return complete ? 0 : 1;
}
