// An episode played on a speaker: the speaker fetches the episode's web address itself
// (never a file of this computer), shows its title, is sought to the listener's saved place
// and is asked its position every second. On virtual time, against a speaker simulator and
// a scripted service on loopback.
#include "marlowen/providers/providers.h"
#include "providers/audio_provider.h"
#include "providers/sonos_provider.h"
#include "quor/src/core/quor.h"

#include "await_task.h"
#include "quor/sim_support.h"
#include "session_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
// Addresses of this test's own: other tests' speakers live elsewhere on loopback.
const QString speakerAddress = QStringLiteral("127.0.64.41");
// The service endpoint for ep-1's saved place; init answers GET with savedPlace and PUT with 204.
const QString positionPath = QStringLiteral("/api/podcasts/episodes/ep-1/position");

// The audio address is on loopback, and the ampersand in the title lets the metadata check see it
// escaped as &amp;.
PodcastEpisode episode()
{
    PodcastEpisode e;
    e.episodeId = QStringLiteral("ep-1");
    e.showId = QStringLiteral("show-1");
    e.title = QStringLiteral("Tides & Moons");
    e.audioUrl = QStringLiteral("http://127.0.0.1:9/episodes/ep-1.mp3");
    return e;
}
} // namespace

class EpisodeOnSpeakerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> f;
    std::unique_ptr<sim::SpeakerSim> sim;
    std::shared_ptr<AudioNotifier> engine;
    QPointer<FakeAudioPlayer> player;
    // Body returned for the position GET, read when each request arrives, so a test can change it
    // after init.
    QByteArray savedPlace;

    const PlayerState &state() const { return engine->state(); }
    // Stores the refresh token and sets an access token that expires one hour after the
    // scheduler's current virtual time.
    void signIn()
    {
        f->storeRefreshToken(QStringLiteral("refresh-0"));
        f->registry->read(storeProvider)->setOidcTokens(QStringLiteral("access-0"), Scheduler::current().now().addSecs(3600),
                                                       QStringLiteral("refresh-0"));
    }
    void selectSpeaker()
    {
        // Makes the Kitchen speaker the output, pairing it with the quor handle for the same
        // address the simulator listens on.
        f->registry->read(sonosProvider)->selectTarget(
                OutputTarget::sonos(speakerAddress, QStringLiteral("Kitchen"), &quor::Quor::forAddress(speakerAddress)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Silences quor's info-level messages for the whole run.
        QLoggingCategory::setFilterRules(QStringLiteral("quor.*.info=false"));
    }
    void init()
    {
        f = std::make_unique<SessionFixture>();
        // Starts a simulator at this test's own loopback address with a fixed id and room name;
        // QVERIFY fails the test if it could not start.
        sim = startSpeaker(speakerAddress, QStringLiteral("RINCON_000E58EPIS01400"), QStringLiteral("Kitchen"));
        QVERIFY(sim);
        savedPlace = R"({"position_seconds":3725,"completed":false})";
        // The lambda captures this, so the answer reflects savedPlace at request time rather than
        // at routing time.
        f->service.route("GET", positionPath, [this](const RecordedRequest &) { return ScriptedReply::json(savedPlace); });
        f->service.route("PUT", positionPath, ScriptedReply{.status = 204});
        engine = f->registry->read(audioPlayerProvider);
        // The fake platform's most recently created audio player, taken right after the engine is
        // read, stands for this computer's player.
        player = f->fake.audioPlayers.last();
    }
    void cleanup()
    {
        // Waits up to five seconds for HTTP requests to finish, then tears down the engine before
        // the fixture and the speaker simulator last.
        QVERIFY(QTest::qWaitFor([this] { return f->fake.http->requestsUnderway() == 0; }, 5000));
        engine.reset();
        f.reset();
        sim.reset();
    }

    void theSpeakerFetchesTheEpisodeAndIsSoughtToTheSavedPlace_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("seeks");
        // 3725 s is 1 h 2 min 5 s, so exactly one Seek with Target "1:02:05" is expected.
        QTest::addRow("saved at 3725 s") << QByteArray(R"({"position_seconds":3725})") << QStringList{QStringLiteral("1:02:05")};
        // A place marked completed starts the episode from the beginning, so no Seek is sent.
        QTest::addRow("finished: from the beginning, no seek") << QByteArray(R"({"position_seconds":3725,"completed":true})") << QStringList{};
    }
    void theSpeakerFetchesTheEpisodeAndIsSoughtToTheSavedPlace()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, seeks);
        savedPlace = answer;
        signIn();
        selectSpeaker();
        // The speed is set before playing; the final checks show the speaker gets no speed and the
        // local player stays at 1.0.
        engine->setSpeed(2.0);
        awaitTask(engine->playEpisode(episode(), Podcast{}));
        QCOMPARE(sim->transport().uri(), episode().audioUrl);
        QVERIFY(sim->transport().metadata().contains(QStringLiteral("Tides &amp; Moons")));
        QStringList sought;
        // Collects the Target argument of every Seek the simulator received, in order, using an
        // empty string when a request lacks one.
        for (const sim::SimRequest &request : sim->requestsFor(QStringLiteral("Seek")))
            sought.append(request.argument(QStringLiteral("Target")).value_or(QString()));
        QCOMPARE(sought, seeks);
        QCOMPARE(sim->transport().state(), sim::SimTransport::State::Playing);
        QCOMPARE(sim->volume(), 33);
        QCOMPARE(state().status, PlayStatus::playing);
        // Nothing plays here: the speed chosen waits for this computer's player.
        QVERIFY(player->openedUrls.isEmpty());
        QCOMPARE(player->speed, 1.0);
    }

    void aDownloadedEpisodeStillGoesToTheSpeakerByItsWebAddress()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("ep-1.mp3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ID3");
        file.close();
        // An entry in the same form the registry stores under "podcast_downloads", marked
        // downloaded with a file that exists, so a local copy is available.
        const QJsonObject entry{{QStringLiteral("episode"), episode().toJsonObject()},
                                {QStringLiteral("show"), Podcast{}.toJsonObject()},
                                {QStringLiteral("status"), QStringLiteral("downloaded")},
                                {QStringLiteral("file_path"), path}};
        f->fake.preferences->setValue(QStringLiteral("podcast_downloads"),
                                      QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("ep-1"), entry}}).toJson()));
        selectSpeaker();
        awaitTask(engine->playEpisode(episode(), Podcast{}));
        // The speaker cannot read this computer's files: it fetches the episode itself.
        QCOMPARE(sim->transport().uri(), episode().audioUrl);
        QCOMPARE(state().status, PlayStatus::playing);
    }

    void thePositionIsReadFromTheSpeakerEverySecond()
    {
        // An empty answer means no saved place, so playback starts without a seek.
        savedPlace = "{}";
        signIn();
        selectSpeaker();
        // The simulator reports 1800 s, which the player state must carry as its duration.
        sim->transport().setDuration(1800s);
        awaitTask(engine->playEpisode(episode(), Podcast{}));
        // Advancing virtual time by one poll interval triggers the first position read; QTRY waits
        // for its answer.
        f->time->scheduler.advance(AudioNotifier::sonosPositionPollInterval);
        QTRY_VERIFY(state().position.has_value());
        QCOMPARE(state().duration, std::optional<std::chrono::milliseconds>(1800s));
        QVERIFY(engine->onDemand()->seekable());
        const auto before = *state().position;
        // A second at a time, each read answered before the next: the place follows the speaker.
        for (int second = 1; second <= 5; ++second) {
            // Each interval must move the position on by at least one more second than before the
            // loop.
            f->time->scheduler.advance(AudioNotifier::sonosPositionPollInterval);
            QTRY_VERIFY(state().position && *state().position >= before + std::chrono::seconds(second));
        }
    }

    void aSpeakerThatRefusesTheEpisodeEndsStoppedWithoutANotice()
    {
        signIn();
        selectSpeaker();
        // The simulator answers SetAVTransportURI with a UPnP fault, so the speaker never takes
        // the episode.
        sim->failAction(QStringLiteral("SetAVTransportURI"), sim::SimFailure{.kind = sim::SimFailure::Kind::UpnpFault, .errorCode = 714});
        awaitTask(engine->playEpisode(episode(), Podcast{}));
        // After the refusal playback is stopped with no episode loaded, and no error notice is
        // raised.
        QCOMPARE(state().status, PlayStatus::stopped);
        QVERIFY(!state().episode);
        QVERIFY(!state().errorNotice);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(EpisodeOnSpeakerTest)
#include "episode_on_speaker_test.moc"
