// Episodes that resume on any device of the account, end to end: the engine over real
// libmpv (no sound output), the real service with its demo shows and a listener signed in
// at the local identity provider. The place reached on one app is where another app of the
// same account starts; the end is kept as completed; a downloaded episode plays from its
// file with the service gone. The engine's timers run on virtual time.
#include "plugins/mpv/mpv_audio_player.h"

#include "core/virtual_scheduler.h"
#include "models/podcast.h"
#include "providers/audio_provider.h"
#include "providers/download_providers.h"

#include "await_task.h"
#include "fake_platform.h"
#include "signed_in_service.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

qint64 seconds(const std::optional<milliseconds> &value)
{
    return value ? value->count() / 1000 : -1;
}

// One app of the listener: its own platform (so its own device id), registry and engine
// over real libmpv.
struct Listener {
    explicit Listener(SignedInService &service, bool signIn = true)
    {
        fake.platform.setAudioPlayerFactory([] {
            return std::unique_ptr<AudioPlayer>(
                    std::make_unique<host::MpvAudioPlayer>(host::MpvPlayerOptions{.audioOutput = "null", .networkTimeout = 15s}));
        });
        service.useIn(registry);
        Registry::setInstance(&registry);
        signedIn = signIn && service.signIn(registry);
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

} // namespace

class EpisodeResumeSignedInTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedVirtualTime> time;
    SignedInService service;
    QNetworkAccessManager network;
    Podcast show;
    PodcastEpisode episode;

    QByteArray fetch(const QString &path, int *status = nullptr)
    {
        QNetworkRequest request(QUrl(path.startsWith(u"http") ? path : service.baseUrl() + path));
        request.setRawHeader("Authorization", "Bearer " + service.accessToken().toUtf8());
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
            return {};
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return reply->readAll();
    }
    // The listener's place in the episode as the service holds it.
    QJsonObject savedPlace()
    {
        return QJsonDocument::fromJson(fetch(QStringLiteral("/api/podcasts/episodes/") + episode.episodeId + QStringLiteral("/position")))
                .object();
    }
    static void playAndWait(AudioNotifier &engine, const PodcastEpisode &e, const Podcast &s)
    {
        awaitTask(engine.playEpisode(e, s), 30s);
        QTRY_COMPARE_WITH_TIMEOUT(engine.state().status, PlayStatus::playing, 15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        // A demo show of the service's catalogue and its first episode.
        const QJsonArray shows = QJsonDocument::fromJson(fetch(QStringLiteral("/api/podcasts/shows?limit=50&offset=0"))).array();
        QVERIFY(!shows.isEmpty());
        show = Podcast::fromJson(shows.first().toObject());
        const QJsonArray episodes = QJsonDocument::fromJson(
                fetch(QStringLiteral("/api/podcasts/shows/") + show.showId + QStringLiteral("/episodes?limit=50&offset=0"))).array();
        QVERIFY(!episodes.isEmpty());
        episode = PodcastEpisode::fromJson(episodes.first().toObject());
        QVERIFY(episode.durationSeconds.value_or(0) >= 15);
    }

    void init() { time = std::make_unique<ScopedVirtualTime>(); }
    void cleanup() { time.reset(); }

    // Paused on one app, started on another of the same account: it goes on from there; and
    // heard to its end, it is kept as completed.
    void theNextAppStartsWhereTheListenerLeftOff()
    {
        qint64 reached = 0;
        {
            Listener first(service);
            QVERIFY2(first.signedIn, qPrintable(service.error()));
            playAndWait(*first.engine, episode, show);
            QTRY_VERIFY_WITH_TIMEOUT(seconds(first.engine->state().position) >= 4, 15000);
            awaitTask(first.engine->pause());
            reached = seconds(first.engine->state().position);
            QTRY_VERIFY_WITH_TIMEOUT(savedPlace().value(QStringLiteral("position_seconds")).toInteger(-1) >= 4, 10000);
            QCOMPARE(savedPlace().value(QStringLiteral("completed")).toBool(), false);
        }
        const qint64 saved = savedPlace().value(QStringLiteral("position_seconds")).toInteger();
        QVERIFY(saved >= reached - 1 && saved <= reached + 1);

        Listener second(service);
        QVERIFY2(second.signedIn, qPrintable(service.error()));
        playAndWait(*second.engine, episode, show);
        QTRY_VERIFY_WITH_TIMEOUT(second.engine->state().position.has_value(), 10000);
        QVERIFY2(seconds(second.engine->state().position) >= saved,
                 qPrintable(QString::number(seconds(second.engine->state().position))));

        // Near the end, then heard to it: the service keeps it as completed.
        QTRY_VERIFY_WITH_TIMEOUT(second.engine->state().duration.has_value(), 10000);
        second.engine->seek(*second.engine->state().duration - 2s);
        QTRY_COMPARE_WITH_TIMEOUT(second.engine->state().status, PlayStatus::paused, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(savedPlace().value(QStringLiteral("completed")).toBool(), 10000);
        // Finished, it starts from the beginning next time.
        awaitTask(second.engine->playEpisode(episode, show), 30s);
        QTRY_VERIFY_WITH_TIMEOUT(second.engine->state().position.has_value(), 10000);
        QVERIFY(seconds(second.engine->state().position) < saved);
    }

    // Downloaded on this computer, the episode plays from its file while the service is gone.
    void aDownloadedEpisodePlaysFromItsFileWithoutTheService()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("episode.mp3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        int status = 0;
        const QByteArray audio = fetch(episode.audioUrl, &status);
        QCOMPARE(status, 200);
        QVERIFY(!audio.isEmpty());
        file.write(audio);
        file.close();

        Listener offline(service, false);
        const QJsonObject entry{{QStringLiteral("episode"), episode.toJsonObject()},
                                {QStringLiteral("show"), show.toJsonObject()},
                                {QStringLiteral("status"), QStringLiteral("downloaded")},
                                {QStringLiteral("file_path"), path},
                                {QStringLiteral("progress"), 1.0},
                                {QStringLiteral("bytes_total"), qint64(audio.size())},
                                {QStringLiteral("downloaded_at"), QStringLiteral("2026-12-01T10:00:00Z")}};
        offline.fake.preferences->setValue(QStringLiteral("podcast_downloads"),
                                           QString::fromUtf8(QJsonDocument(QJsonObject{{episode.episodeId, entry}}).toJson()));
        auto downloads = offline.registry.read(downloadsProvider);
        QTRY_VERIFY_WITH_TIMEOUT(downloads->playableFile(episode.episodeId).has_value(), 5000);
        QVERIFY(service.server().stop());

        playAndWait(*offline.engine, episode, show);
        QTRY_VERIFY_WITH_TIMEOUT(seconds(offline.engine->state().position) >= 2, 15000);
        QVERIFY(!offline.engine->state().errorNotice);
    }
};

QTEST_GUILESS_MAIN(EpisodeResumeSignedInTest)
#include "episode_resume_signed_in_test.moc"
