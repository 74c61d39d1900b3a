// The engine playing podcast episodes: the place the listener left each one (read from the
// service and sent back to it), the on-demand speed, skipping among episodes, and what a
// player of the episode reads. On virtual time, with a real account against a scripted
// identity provider and service on loopback.
#include "marlowen/providers/providers.h"
#include "providers/audio_provider.h"
#include "providers/episode_position.h"
#include "providers/on_demand_playback.h"

#include "await_task.h"
#include "session_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QTest>

#include <cmath>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
// Builds an episode of show-1 from an id alone: "ep-1" gives the title "Episode ep-1", which the
// on-demand view shows as its title, and an audio address ending in ep-1.mp3, which the player
// opens whenever no downloaded file applies.
PodcastEpisode episode(const QString &id)
{
    PodcastEpisode e;
    e.episodeId = id;
    e.showId = QStringLiteral("show-1");
    e.title = QStringLiteral("Episode ") + id;
    e.audioUrl = QStringLiteral("http://127.0.0.1:9/episodes/") + id + QStringLiteral(".mp3");
    return e;
}

// The show every episode here belongs to; the on-demand view shows its title as the subtitle, and
// its image is the artwork when the episode has none.
Podcast show()
{
    Podcast p;
    p.showId = QStringLiteral("show-1");
    p.title = QStringLiteral("Night Talks");
    p.imageUrl = QStringLiteral("http://127.0.0.1:9/show.png");
    return p;
}

// A live station; playing it after an episode is how these tests end the episode list and its save
// timer.
RadioStation station()
{
    RadioStation s;
    s.stationuuid = QStringLiteral("uuid-1");
    s.name = QStringLiteral("Jazz FM");
    s.url = QStringLiteral("http://127.0.0.1:9/jazz.mp3");
    return s;
}

// A registry of downloads holding ep-1 as a finished file at that path.
QString downloadedRegistry(const QString &path)
{
    // One registry entry built from the same JSON the episode and show types write, marked
    // downloaded at full progress with a size of 4 bytes, the size of the file the download test
    // writes.
    const QJsonObject entry{{QStringLiteral("episode"), episode(QStringLiteral("ep-1")).toJsonObject()},
                            {QStringLiteral("show"), show().toJsonObject()},
                            {QStringLiteral("status"), QStringLiteral("downloaded")},
                            {QStringLiteral("file_path"), path},
                            {QStringLiteral("progress"), 1.0},
                            {QStringLiteral("bytes_total"), 4},
                            {QStringLiteral("downloaded_at"), QStringLiteral("2026-12-01T10:00:00Z")}};
    // The registry is keyed by episode id and stored as compact JSON text, since it goes into a
    // single preference value.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("ep-1"), entry}}).toJson(QJsonDocument::Compact));
}

// The single address of ep-1's place: GET reads where the listener left it, PUT sends it back.
const QString positionPath = QStringLiteral("/api/podcasts/episodes/ep-1/position");
} // namespace

// Each test builds a fresh session fixture in init, reads the engine from its registry and takes
// the last fake player the fixture made as the one the engine drives.
class EpisodePlaybackTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> f;
    std::shared_ptr<AudioNotifier> engine;
    // Guarded pointer, so it goes null rather than dangling once the fixture that owns the player
    // is destroyed.
    QPointer<FakeAudioPlayer> player;
    // The GET route reads this each time a request arrives, so a test that assigns it before
    // starting playback changes what the service answers.
    ScriptedReply positionReply;
    // The PUT route likewise reads this on every save, so a test can make the saves fail.
    ScriptedReply saveReply;

    const PlayerState &state() const { return engine->state(); }
    // Timers such as the save interval fire only when a test moves the fixture's virtual clock
    // with this.
    void advance(std::chrono::milliseconds by) { f->time->scheduler.advance(by); }
    // Stores a refresh token and an access token valid for an hour of virtual time; without this
    // the engine neither reads nor sends the place.
    void signIn()
    {
        f->storeRefreshToken(QStringLiteral("refresh-0"));
        f->registry->read(storeProvider)->setOidcTokens(QStringLiteral("access-0"), Scheduler::current().now().addSecs(3600),
                                                       QStringLiteral("refresh-0"));
    }
    // Keeps only the PUTs to ep-1's place, so the GET that reads the place never counts as a save.
    QList<RecordedRequest> saves() const
    {
        QList<RecordedRequest> puts;
        for (const RecordedRequest &request : f->service.requestsTo(positionPath))
            if (request.method == "PUT")
                puts.append(request);
        return puts;
    }
    // An unparsable body gives an empty object, so a key check then fails instead of crashing.
    static QJsonObject body(const RecordedRequest &request) { return QJsonDocument::fromJson(request.body).object(); }
    // Waits in real time until no HTTP request is underway, so counts taken after it are final.
    void settle() { QTRY_COMPARE(f->fake.http->requestsUnderway(), 0); }

    // Signed in, ep-1 of three opened and playing at 42 s of 600 s.
    void playFirstEpisode()
    {
        // The order matters: the open stays pending until finishOpen, and only a Ready status with
        // playing true makes the state playing; the duration of 600 s and the position of 42 s are
        // the numbers later saves must carry.
        signIn();
        // Passing three episodes as the list gives the engine something to skip among.
        auto probe = startTask(engine->playEpisode(episode(QStringLiteral("ep-1")), show(),
                                                   {episode(QStringLiteral("ep-1")), episode(QStringLiteral("ep-2")),
                                                    episode(QStringLiteral("ep-3"))}));
        QTRY_VERIFY(player->isOpenPending());
        player->finishOpen();
        QVERIFY(waitFor(probe));
        player->emitStatus(AudioPlayer::ProcessingState::Ready, true);
        player->emitDuration(600s);
        player->emitPosition(42s);
        QCOMPARE(state().status, PlayStatus::playing);
    }

private Q_SLOTS:
    // The routes call back into this test, so they answer with whatever reply a test set most
    // recently; by default the place is 0 s and unfinished, and a save gets 204 with no body.
    void init()
    {
        f = std::make_unique<SessionFixture>();
        positionReply = ScriptedReply::json(R"({"position_seconds":0,"completed":false})");
        saveReply = ScriptedReply{.status = 204};
        f->service.route("GET", positionPath, [this](const RecordedRequest &) { return positionReply; });
        f->service.route("PUT", QStringLiteral("/api/podcasts/episodes/*"), [this](const RecordedRequest &) { return saveReply; });
        // Station requests get an empty default reply, so tests that switch to station() get a
        // response.
        f->service.route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        engine = f->registry->read(audioPlayerProvider);
        player = f->fake.audioPlayers.last();
    }
    void cleanup()
    {
        // Waits up to 5 s of real time for requests to finish before the engine and then the
        // fixture go, so no reply arrives at destroyed objects.
        QVERIFY(QTest::qWaitFor([this] { return f->fake.http->requestsUnderway() == 0; }, 5000));
        engine.reset();
        f.reset();
    }

    void startsWhereTheListenerLeftIt_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("startMs"); // -1: from the beginning
        // startMs -1 means no start point was given. The rows trace the rules: 125.9 s is cut to
        // whole seconds, 125000 ms; 0.4 s, a finished episode, a negative value, a missing place,
        // a failure, non-JSON and a signed-out listener all start from the beginning; a
        // "completed" given as text does not count as finished, so 60 s is kept.
        QTest::addRow("saved at 125 s") << true << 200 << QByteArray(R"({"position_seconds":125,"completed":false})") << qint64(125'000);
        QTest::addRow("saved at 125.9 s: whole seconds") << true << 200 << QByteArray(R"({"position_seconds":125.9})") << qint64(125'000);
        QTest::addRow("saved at 0.4 s") << true << 200 << QByteArray(R"({"position_seconds":0.4})") << qint64(-1);
        QTest::addRow("finished") << true << 200 << QByteArray(R"({"position_seconds":3000,"completed":true})") << qint64(-1);
        QTest::addRow("completed as text is not finished") << true << 200 << QByteArray(R"({"position_seconds":60,"completed":"true"})") << qint64(60'000);
        QTest::addRow("no place saved") << true << 200 << QByteArray("{}") << qint64(-1);
        QTest::addRow("a negative place") << true << 200 << QByteArray(R"({"position_seconds":-30})") << qint64(-1);
        QTest::addRow("the service fails") << true << 500 << QByteArray("{}") << qint64(-1);
        QTest::addRow("not JSON") << true << 200 << QByteArray("<html>") << qint64(-1);
        QTest::addRow("signed out: nothing asked") << false << 200 << QByteArray(R"({"position_seconds":125})") << qint64(-1);
    }
    // The state is checked right after the task starts, before the place is read, and the open
    // options once the player waits; the speed set beforehand must reach both the state and the
    // player.
    void startsWhereTheListenerLeftIt()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(qint64, startMs);
        if (signedIn)
            signIn();
        positionReply = ScriptedReply::json(answer, status);
        engine->setSpeed(1.5);
        auto probe = startTask(engine->playEpisode(episode(QStringLiteral("ep-1")), show()));
        QCOMPARE(state().status, PlayStatus::loading);
        QCOMPARE(state().episode, episode(QStringLiteral("ep-1")));
        QCOMPARE(state().show, show());
        QCOMPARE(state().speed, 1.5);
        QTRY_VERIFY(player->isOpenPending());
        // One GET when signed in and none otherwise, counted once the open is pending.
        QCOMPARE(f->service.requestsTo(positionPath).size(), signedIn ? 1 : 0);
        QCOMPARE(player->openedUrls, QList<QUrl>{QUrl(episode(QStringLiteral("ep-1")).audioUrl)});
        QVERIFY(!player->lastOpenOptions.live);
        QVERIFY(!player->lastOpenOptions.timeLimit);
        // An absent start point maps to -1 so it compares with the rows' -1.
        QCOMPARE(player->lastOpenOptions.startAt.value_or(-1ms).count(), startMs);
        QCOMPARE(player->speed, 1.5);
        QVERIFY(player->isPlaying());
        player->finishOpen();
        QVERIFY(waitFor(probe));
        // A failed or unreadable place never becomes an error notice.
        QVERIFY(!state().errorNotice);
    }

    void aDownloadedEpisodePlaysFromItsFile_data()
    {
        QTest::addColumn<bool>("fileKept");
        QTest::addRow("the file is there") << true;
        QTest::addRow("the file was deleted: the web address") << false;
    }
    // Writes a four-byte file, matching bytes_total in the registry, then stores the registry
    // under the preference key the engine reads.
    void aDownloadedEpisodePlaysFromItsFile()
    {
        QFETCH(bool, fileKept);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("ep-1.mp3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ID3\x04");
        file.close();
        f->fake.preferences->setValue(QStringLiteral("podcast_downloads"), downloadedRegistry(path));
        // The registry still calls the episode downloaded after this, so the engine must look at
        // the file itself to fall back to the web address.
        if (!fileKept)
            QVERIFY(QFile::remove(path));
        // Opens finish at once here, so awaitTask can complete without finishOpen; with no
        // sign-in, no place is read.
        player->setOpensImmediately(true);
        awaitTask(engine->playEpisode(episode(QStringLiteral("ep-1")), show()));
        const QUrl expected = fileKept ? QUrl::fromLocalFile(path) : QUrl(episode(QStringLiteral("ep-1")).audioUrl);
        QCOMPARE(player->openedUrls, QList<QUrl>{expected});
        QVERIFY(state().status != PlayStatus::stopped);
    }

    // A refused open leaves a state equal to a fresh one except for the volume, copied from the
    // current state: stopped, no episode, no notice.
    void aFailedStartEndsStoppedWithoutANotice()
    {
        signIn();
        auto probe = startTask(engine->playEpisode(episode(QStringLiteral("ep-1")), show()));
        QTRY_VERIFY(player->isOpenPending());
        player->failOpen(SocketError(QStringLiteral("Connection refused")));
        QVERIFY(waitFor(probe));
        PlayerState stopped;
        stopped.volume = state().volume;
        QCOMPARE(state(), stopped);
        // No save timer was left behind.
        advance(AudioNotifier::episodeSaveInterval * 2);
        settle();
        QVERIFY(saves().isEmpty());
    }

    void sendsThePlace_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<qint64>("positionSeconds");
        QTest::addColumn<bool>("completed");
        // Each row names what triggers the save: one interval of playing, a pause, a stop, or the
        // end, where the place sent is the duration, 600 s, and completed is true.
        QTest::addRow("every 15 s while playing") << "tick" << qint64(42) << false;
        QTest::addRow("on pause, at once") << "pause" << qint64(42) << false;
        QTest::addRow("on stop, before the state is cleared") << "stop" << qint64(42) << false;
        QTest::addRow("at the end, as completed and at the end") << "end" << qint64(600) << true;
    }
    void sendsThePlace()
    {
        QFETCH(QString, when);
        QFETCH(qint64, positionSeconds);
        QFETCH(bool, completed);
        playFirstEpisode();
        // Taken before the trigger; a tick moves the clock one save interval on, which is why the
        // stamp check allows that much.
        const QDateTime sentAt = Scheduler::current().now();
        if (when == u"tick")
            advance(AudioNotifier::episodeSaveInterval);
        else if (when == u"pause")
            awaitTask(engine->pause());
        else if (when == u"stop")
            awaitTask(engine->stop());
        else
            player->complete();
        // A stop is over only once the place was sent.
        if (when == u"stop")
            QCOMPARE(saves().size(), 1);
        QTRY_COMPARE(saves().size(), 1);
        const QJsonObject sent = body(saves().first());
        // keys() returns the keys sorted, so this checks that exactly these four fields are sent
        // and nothing else.
        QCOMPARE(sent.keys(), (QStringList{QStringLiteral("client_updated_at"), QStringLiteral("completed"),
                                           QStringLiteral("duration_seconds"), QStringLiteral("position_seconds")}));
        QCOMPARE(sent.value(QStringLiteral("position_seconds")).toInteger(), positionSeconds);
        QCOMPARE(sent.value(QStringLiteral("duration_seconds")).toInteger(), 600);
        QCOMPARE(sent.value(QStringLiteral("completed")).toBool(), completed);
        const QDateTime stamp = QDateTime::fromString(sent.value(QStringLiteral("client_updated_at")).toString(), Qt::ISODateWithMs);
        QVERIFY(stamp.isValid());
        QCOMPARE(stamp.timeSpec(), Qt::UTC);
        QVERIFY(qAbs(stamp.secsTo(sentAt)) <= AudioNotifier::episodeSaveInterval.count());
        settle();
    }

    // A pause sends one save at once, and the timer keeps going while paused: one more save per
    // interval, and the status stays paused.
    void pausedTheSavesGoOnEvery15s()
    {
        playFirstEpisode();
        awaitTask(engine->pause());
        // Reports that the player itself stopped playing, as a real one would after a pause.
        player->emitStatus(AudioPlayer::ProcessingState::Ready, false);
        QTRY_COMPARE(saves().size(), 1);
        advance(AudioNotifier::episodeSaveInterval);
        QTRY_COMPARE(saves().size(), 2);
        advance(AudioNotifier::episodeSaveInterval);
        QTRY_COMPARE(saves().size(), 3);
        QCOMPARE(state().status, PlayStatus::paused);
    }

    void theSavesEndWithTheEpisode_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addRow("it reached its end") << "end";
        QTest::addRow("stopped") << "stop";
        QTest::addRow("a station played instead") << "station";
    }
    // Whatever ended the episode, four more intervals of virtual time add no save.
    void theSavesEndWithTheEpisode()
    {
        QFETCH(QString, end);
        playFirstEpisode();
        if (end == u"end")
            player->complete();
        else if (end == u"stop")
            awaitTask(engine->stop());
        else
            startTask(engine->play(station()));
        // The count is taken only after in-flight saves, such as the one sent at the end, are
        // answered.
        settle();
        const auto sent = saves().size();
        advance(AudioNotifier::episodeSaveInterval * 4);
        settle();
        QCOMPARE(saves().size(), sent);
    }

    // A 503 on a save leaves the player state as it was and does not stop the timer: the next
    // interval sends again.
    void aFailedSaveIsNotTheListenersConcern()
    {
        saveReply = ScriptedReply::json("{}", 503);
        playFirstEpisode();
        const PlayerState before = state();
        advance(AudioNotifier::episodeSaveInterval);
        QTRY_COMPARE(saves().size(), 1);
        settle();
        QCOMPARE(state(), before);
        advance(AudioNotifier::episodeSaveInterval);
        QTRY_COMPARE(saves().size(), 2);
    }

    void speedIsClampedStoredAndUsedAfterARestart_data()
    {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("speed");
        // Speeds are clamped to 0.25..3 and NaN becomes 1; 5 gives 3, and 0.1 gives 0.25.
        QTest::addRow("5 gives the fastest, 3") << 5.0 << 3.0;
        QTest::addRow("0.1 gives the slowest, 0.25") << 0.1 << 0.25;
        QTest::addRow("1.5 as asked") << 1.5 << 1.5;
        QTest::addRow("not a number gives 1") << std::nan("") << 1.0;
    }
    void speedIsClampedStoredAndUsedAfterARestart()
    {
        QFETCH(double, asked);
        QFETCH(double, speed);
        playFirstEpisode();
        // Setting 0.5 first, a value no row expects, shows that each check below reflects the
        // asked speed rather than a leftover.
        engine->setSpeed(0.5);
        engine->setSpeed(asked);
        QCOMPARE(state().speed, speed);
        QCOMPARE(player->speed, speed);
        QCOMPARE(engine->onDemand()->speed(), speed);
        // The clamped speed is also stored in preferences under playbackSpeedKey.
        QCOMPARE(f->fake.preferences->values.value(AudioNotifier::playbackSpeedKey).toDouble(), speed);

        // Another run of the app reads it back and starts its first episode at it.
        Registry restarted(f->fake.platform);
        std::shared_ptr<AudioNotifier> next = restarted.read(audioPlayerProvider);
        QCOMPARE(next->savedSpeed(), speed);
    }

    // A station always plays at 1. A speed chosen before it is not applied, and one chosen during
    // it is only stored. The next episode's state takes 1.25 at once, while the player gets it
    // once the open finishes.
    void liveRadioPlaysAtOneAndKeepsTheChoiceForLater()
    {
        engine->setSpeed(2.0);
        player->setOpensImmediately(true);
        awaitTask(engine->play(station()));
        QCOMPARE(state().speed, 1.0);
        QCOMPARE(player->speed, 1.0);
        engine->setSpeed(1.25);
        QCOMPARE(state().speed, 1.0);
        QCOMPARE(player->speed, 1.0);
        QCOMPARE(f->fake.preferences->values.value(AudioNotifier::playbackSpeedKey).toDouble(), 1.25);
        auto probe = startTask(engine->playEpisode(episode(QStringLiteral("ep-1")), show()));
        QCOMPARE(state().speed, 1.25);
        QVERIFY(waitFor(probe));
        QCOMPARE(player->speed, 1.25);
    }

    void skipsAmongEpisodesTowardsTheBeginning_data()
    {
        QTest::addColumn<bool>("next");
        QTest::addColumn<QString>("played");
        // Starting from the first of ep-1, ep-2 and ep-3, next wraps to the last and previous goes
        // to the second.
        QTest::addRow("next from the first plays the last") << true << "ep-3";
        QTest::addRow("previous from the first plays the second") << false << "ep-2";
    }
    void skipsAmongEpisodesTowardsTheBeginning()
    {
        QFETCH(bool, next);
        QFETCH(QString, played);
        playFirstEpisode();
        QVERIFY(engine->canSkip());
        player->setOpensImmediately(true);
        awaitTask(next ? engine->skipToNext() : engine->skipToPrevious());
        QCOMPARE(state().episode->episodeId, played);
        QCOMPARE(state().show, show());
        // Skipping keeps the list, so skipping stays possible.
        QVERIFY(engine->canSkip());
        // A station played alone ends the episode list.
        awaitTask(engine->play(station()));
        QVERIFY(!engine->canSkip());
    }

    // Every value the on-demand view shows comes from the one player state: the title from the
    // episode, the subtitle and artwork from the show since the episode has no image, and 42 s of
    // 600 s as milliseconds.
    void thePlayerOfTheEpisodeReadsOnePlace()
    {
        playFirstEpisode();
        OnDemandPlayback *shown = engine->onDemand();
        QVERIFY(shown->active());
        QVERIFY(shown->isEpisode());
        QCOMPARE(shown->title(), QStringLiteral("Episode ep-1"));
        QCOMPARE(shown->subtitle(), QStringLiteral("Night Talks"));
        QCOMPARE(shown->artworkUrl(), QUrl(show().imageUrl));
        QCOMPARE(shown->positionMs(), 42'000);
        QCOMPARE(shown->durationMs(), 600'000);
        QVERIFY(shown->seekable());
        QVERIFY(shown->canSkip());
        engine->seek(90s);
        // Seeking 90 s reaches the player as 90000 ms.
        QCOMPARE(player->calls.last(), QStringLiteral("seek 90000"));
        awaitTask(engine->stop());
        // The same view object goes inactive and unseekable once stopped.
        QVERIFY(!shown->active());
        QVERIFY(!shown->seekable());
    }

    // durationMs -1 means the length is unknown. Artwork prefers the episode's image, then the
    // show's, and is otherwise an empty address.
    void onDemandView_data()
    {
        QTest::addColumn<QString>("episodeImage");
        QTest::addColumn<QString>("showImage");
        QTest::addColumn<qint64>("durationMs"); // -1: unknown
        QTest::addColumn<QString>("artwork");
        QTest::addColumn<bool>("seekable");
        QTest::addRow("the episode's own image") << "http://127.0.0.1:9/e.png" << "http://127.0.0.1:9/s.png" << qint64(1000) << "http://127.0.0.1:9/e.png" << true;
        QTest::addRow("else the show's") << "" << "http://127.0.0.1:9/s.png" << qint64(1000) << "http://127.0.0.1:9/s.png" << true;
        QTest::addRow("neither") << "" << "" << qint64(1000) << "" << true;
        QTest::addRow("no known length: not seekable") << "" << "" << qint64(-1) << "" << false;
    }
    void onDemandView()
    {
        QFETCH(QString, episodeImage);
        QFETCH(QString, showImage);
        QFETCH(qint64, durationMs);
        QFETCH(QString, artwork);
        QFETCH(bool, seekable);
        // The view is computed from a hand-built state, with no engine involved.
        PlayerState playing;
        playing.episode = episode(QStringLiteral("ep-1"));
        playing.episode->imageUrl = episodeImage;
        playing.show = show();
        playing.show->imageUrl = showImage;
        playing.status = PlayStatus::playing;
        if (durationMs >= 0)
            playing.duration = std::chrono::milliseconds(durationMs);
        const OnDemandView view = halcyra::onDemandView(playing, false);
        QVERIFY(view.active);
        QCOMPARE(view.artworkUrl, QUrl(artwork));
        QCOMPARE(view.seekable, seekable);
        PlayerState live;
        live.station = station();
        // A state holding only a station gives the default, empty view.
        QCOMPARE(halcyra::onDemandView(live, true), OnDemandView{});
    }
};

// Runs without a GUI application, since the tests need only the event loop.
QTEST_GUILESS_MAIN(EpisodePlaybackTest)
#include "episode_playback_test.moc"
