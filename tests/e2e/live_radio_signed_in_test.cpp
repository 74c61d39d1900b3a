// Live radio for a signed-in listener, end to end: the engine over real libmpv (no sound
// output) and the real service with its demo stations. The station plays through the
// service's HLS mirror with a window that grows, rewinds inside it, comes back by itself when
// the mirror dies with the service, and goes through the relay when the service has no
// mirror to give. The engine's timers run on virtual time; the service and playback are real.
#include "plugins/mpv/mpv_audio_player.h"

#include "core/virtual_scheduler.h"
#include "providers/audio_provider.h"

#include "await_task.h"
#include "fake_platform.h"
#include "signed_in_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

constexpr int segmentSeconds = 2;
// Enough behind live for a rewind of 30 s from near the edge.
constexpr double warmWindowSeconds = 42;

QStringList &logged()
{
    static QStringList lines;
    return lines;
}

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged().append(message);
}

bool loggedLine(const QString &part)
{
    return std::any_of(logged().cbegin(), logged().cend(), [&](const QString &line) { return line.contains(part); });
}

qint64 seconds(const std::optional<milliseconds> &value)
{
    return value ? value->count() / 1000 : -1;
}

// The length of a media playlist: the sum of its segments' durations.
double playlistSeconds(const QByteArray &playlist)
{
    static const QRegularExpression extinf(QStringLiteral("#EXTINF:([0-9.]+)"));
    double total = 0;
    for (auto match = extinf.globalMatch(QString::fromUtf8(playlist)); match.hasNext();)
        total += match.next().captured(1).toDouble();
    return total;
}

// A signed-in listener's app: its own platform, registry and engine over real libmpv.
struct Listener {
    explicit Listener(SignedInService &service)
    {
        fake.platform.setAudioPlayerFactory([] {
            return std::unique_ptr<AudioPlayer>(
                    std::make_unique<host::MpvAudioPlayer>(host::MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 15s}));
        });
        service.useIn(registry);
        Registry::setInstance(&registry);
        signedIn = service.signIn(registry);
        engine = registry.read(audioPlayerProvider);
    }
    ~Listener()
    {
        try {
            awaitTask(engine->stop());
        } catch (const std::exception &error) {
            qWarning("stopping the engine failed: %s", error.what());
        }
        engine.reset();
        Registry::setInstance(nullptr);
    }

    FakePlatform fake;
    Registry registry{fake.platform};
    bool signedIn = false;
    std::shared_ptr<AudioNotifier> engine;
};

RadioStation demoStation(const SignedInService &service, const QString &name)
{
    RadioStation station;
    station.stationuuid = QStringLiteral("demo-") + name;
    station.name = QStringLiteral("Halcyra ") + name;
    station.url = service.stationUrl(name);
    return station;
}

} // namespace

class LiveRadioSignedInTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    SignedInService service;
    QNetworkAccessManager network;
    QString mirrorPlaylist; // of the station mirrored before the tests

    QByteArray fetch(const QUrl &address)
    {
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(address)));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
            return {};
        return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    }

    // Lets virtual time pass in steps of the stall watch's interval until `done`, giving the
    // real fetches and playback of each step a moment; false when it did not happen.
    template<typename Condition>
    bool advanceUntil(Condition done, int steps = 8)
    {
        for (int step = 0; step < steps; ++step) {
            time->scheduler.advance(8s);
            if (QTest::qWaitFor(done, 5000))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(service.start({QStringLiteral("--hls-segment-seconds"), QString::number(segmentSeconds),
                                // the engine's keep-alive runs on virtual time: the mirror is not left to expire
                                QStringLiteral("--hls-idle-seconds"), QStringLiteral("3600")}),
                 qPrintable(service.error()));
        // Another listener has been on "lofi" for a while: its mirror runs and has a window.
        QNetworkRequest start(QUrl(service.baseUrl() + QStringLiteral("/api/radio/hls/start")));
        start.setRawHeader("Authorization", "Bearer " + service.accessToken().toUtf8());
        start.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(network.post(
                start, QJsonDocument(QJsonObject{{QStringLiteral("url"), service.stationUrl(QStringLiteral("lofi"))}}).toJson()));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 40000);
        const QByteArray body = reply->readAll();
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        mirrorPlaylist = QJsonDocument::fromJson(body).object().value(QStringLiteral("playlistUrl")).toString();
        QVERIFY2(!mirrorPlaylist.isEmpty(), body.constData());
        QTRY_VERIFY_WITH_TIMEOUT(playlistSeconds(fetch(QUrl(mirrorPlaylist))) >= warmWindowSeconds, 90000);
    }

    void init()
    {
        logged().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("halcyra.*.debug=true"));
        qInstallMessageHandler(captureMessage);
        time = std::make_unique<ScopedVirtualTime>();
    }

    void cleanup()
    {
        time.reset();
        qInstallMessageHandler(nullptr);
        QLoggingCategory::setFilterRules(QString());
    }

    // Through the mirror the place can move inside a window that grows as the station goes on.
    void playsThroughTheMirrorAndRewindsInItsWindow()
    {
        Listener listener(service);
        QVERIFY2(listener.signedIn, qPrintable(service.error()));
        AudioNotifier &engine = *listener.engine;
        const qsizetype startsBefore = service.server().log().count(QStringLiteral("/api/radio/hls/start"));
        awaitTask(engine.play(demoStation(service, QStringLiteral("lofi"))), 45s);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state().status, PlayStatus::playing, 15000);
        // It joined the running mirror.
        QCOMPARE(service.server().log().count(QStringLiteral("/api/radio/hls/start")), startsBefore + 1);
        QVERIFY(engine.state().liveSeekable);
        QTRY_VERIFY_WITH_TIMEOUT(seconds(engine.state().duration) >= qint64(warmWindowSeconds), 10000);

        // The window grows with each segment the mirror adds.
        const qint64 window = seconds(engine.state().duration);
        QTRY_VERIFY_WITH_TIMEOUT(playlistSeconds(fetch(QUrl(mirrorPlaylist))) >= double(window + 2 * segmentSeconds), 20000);
        QVERIFY(advanceUntil([&] { return seconds(engine.state().duration) >= window + 2 * segmentSeconds; }));

        // Near the live edge, then 30 s back, then where it plays from there on.
        QTRY_VERIFY_WITH_TIMEOUT(seconds(engine.state().position) >= seconds(engine.state().duration) - 10, 10000);
        const qint64 before = seconds(engine.state().position);
        awaitTask(engine.dvrNudge(-30));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(seconds(engine.state().position) - (before - 30)) <= 3, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state().status, PlayStatus::playing, 10000);
        const qint64 back = seconds(engine.state().position);
        QTRY_VERIFY_WITH_TIMEOUT(seconds(engine.state().position) >= back + 2, 10000);
        QVERIFY(seconds(engine.state().position) < seconds(engine.state().duration) - 20);
    }

    // The service dies with its mirrors and comes back empty: the mirror's playlist is gone and
    // playback comes back by itself through a new mirror of the same station. (Here the player
    // sees the stream end first, so the engine's live recovery brings it back before the
    // stall watch has missed the playlist twice.)
    void playbackComesBackWhenTheMirrorDies()
    {
        Listener listener(service);
        QVERIFY2(listener.signedIn, qPrintable(service.error()));
        AudioNotifier &engine = *listener.engine;
        const RadioStation station = demoStation(service, QStringLiteral("lofi"));
        awaitTask(engine.play(station), 45s);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state().status, PlayStatus::playing, 15000);

        QVERIFY2(service.restartAfterCrash(), qPrintable(service.error()));
        QTRY_VERIFY_WITH_TIMEOUT(engine.state().status != PlayStatus::playing
                                         || loggedLine(QStringLiteral("HLS playlist gone")),
                                 30000);
        // The recovery steps and the stall watch run on virtual time.
        QVERIFY2(advanceUntil([&] {
                     return service.server().log().contains(QStringLiteral("/api/radio/hls/start"))
                         && engine.state().status == PlayStatus::playing;
                 }),
                 qPrintable(logged().join(u'\n')));
        QCOMPARE(engine.state().station, station);
        QVERIFY(engine.state().liveSeekable);
        QVERIFY(!engine.state().errorNotice);
    }

    // With no mirror to be had, a plain-http station plays through the service's relay.
    void withoutMirrorsAPlainStationPlaysThroughTheRelay()
    {
        SignedInService noMirrors;
        QVERIFY2(noMirrors.start({QStringLiteral("--max-mirrors"), QStringLiteral("0")}), qPrintable(noMirrors.error()));
        Listener listener(noMirrors);
        QVERIFY2(listener.signedIn, qPrintable(noMirrors.error()));
        AudioNotifier &engine = *listener.engine;
        const RadioStation station = demoStation(noMirrors, QStringLiteral("talk"));
        QVERIFY(station.url.startsWith(u"http://"));
        awaitTask(engine.play(station), 45s);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state().status, PlayStatus::playing, 15000);
        const QString log = noMirrors.server().log();
        QVERIFY2(log.contains(QStringLiteral("/api/radio/hls/start")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("/api/radio/relay")), qPrintable(log));
        QVERIFY(!engine.state().liveSeekable);
        QVERIFY(!engine.state().errorNotice);
    }
};

QTEST_GUILESS_MAIN(LiveRadioSignedInTest)
#include "live_radio_signed_in_test.moc"
