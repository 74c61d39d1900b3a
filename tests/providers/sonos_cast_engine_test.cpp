// The engine playing live radio on a speaker: the mirror cast after its cushion, the live
// window on the speaker, direct casts, the speaker's side of pause, resume, volume and stop,
// and a change of output. On virtual time, against a speaker simulator on loopback and a
// scripted service.
#include "marlowen/providers/providers.h"
#include "providers/audio_provider.h"
#include "providers/sonos_provider.h"
#include "quor/src/core/quor.h"
#include "quor/src/core/quor_settings.h"
#include "screens/now_playing/dvr_timeline_model.h"
#include "screens/now_playing/now_playing_controller.h"

#include "await_task.h"
#include "quor/sim_support.h"
#include "session_fixture.h"
#include "test_data.h"

#include <QLoggingCategory>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
// Loopback address where init starts the speaker simulator that most tests cast to.
const QString speakerAddress = QStringLiteral("127.0.64.21");
// No simulator answers here: a speaker that cannot be reached.
const QString silentSpeakerAddress = QStringLiteral("127.0.64.22");
// A second speaker, for a change from one speaker to another.
const QString otherSpeakerAddress = QStringLiteral("127.0.64.23");
const QString plainStation = QStringLiteral("http://127.0.0.1:9/jazz.mp3");
// An https station. With the mirror refused it is still cast under the same radio scheme, with its
// own scheme dropped.
const QString secureStation = QStringLiteral("https://127.0.0.1:9/jazz.mp3");

// Builds the station each play uses. The default uuid "uuid-1" is what the checks on
// state().station expect; a second uuid marks a newer play that must win over a late reply.
RadioStation station(const QString &address, const QString &uuid = QStringLiteral("uuid-1"))
{
    RadioStation s;
    s.stationuuid = uuid;
    s.name = QStringLiteral("Jazz FM");
    s.url = address;
    return s;
}

// Writes an HLS media playlist of `segments` entries starting at sequence 41, so two segments give
// seg41.ts and seg42.ts, each with "#EXTINF:6.0,". Once read, the window is segments × segmentSec:
// 6 give 36 s and 20 give 120 s.
QByteArray mirrorPlaylist(int segments, double segmentSec = 6.0)
{
    // The target duration is fixed at 6 and matches the default segment length; a different
    // segmentSec would disagree with it.
    QByteArray body = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:41\n";
    // The number is printed with one decimal, so 6.0 becomes "6.0".
    for (int n = 0; n < segments; ++n)
        body += "#EXTINF:" + QByteArray::number(segmentSec, 'f', 1) + ",\nseg" + QByteArray::number(41 + n) + ".ts\n";
    return body;
}
} // namespace

// Each test runs with a fresh session, speaker simulator, engine and local fake player from
// init(). cleanup() waits for requests still on their way, then drops all of them.
class SonosCastEngineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> f;
    // Answers only at speakerAddress. The silent address never has a simulator, and the other
    // address gets one only when a test starts it.
    std::unique_ptr<sim::SpeakerSim> sim;
    // The engine under test, read from the registry. Every check on playback goes through state().
    std::shared_ptr<AudioNotifier> engine;
    // The last fake local player created. It is a QPointer, so it reads as null if the player is
    // destroyed. Tests use it to show that nothing reaches this computer while a speaker plays.
    QPointer<FakeAudioPlayer> player;
    // What the service answers to a start of the mirror. init() sets it to a working mirror; the
    // direct-cast test swaps in a 503 error before playing.
    ScriptedReply hlsStartReply;
    // Segments the mirror's playlist lists at its next read; a status other than 200 instead.
    int playlistSegments = 4;
    // The playlist route reads this field and playlistSegments at every request, so a change takes
    // effect at the next read.
    int playlistStatus = 200;

    const PlayerState &state() const { return engine->state(); }
    // Moves virtual time only. Timers due within `by` fire, but replies still need QTRY_ waits to
    // be handled.
    void advance(std::chrono::milliseconds by) { f->time->scheduler.advance(by); }
    // Every GET of the mirror's playlist the service recorded, in order. The counts check how
    // often the engine looks.
    QList<RecordedRequest> playlistReads() const { return f->service.requestsTo(QStringLiteral("/hls/key-1/index.m3u8")); }
    // The CurrentURI of every SetAVTransportURI the speaker received, in order. A request without
    // the argument counts as an empty string, so a cast is still counted.
    QStringList castUris() const
    {
        QStringList uris;
        for (const sim::SimRequest &request : sim->requestsFor(QStringLiteral("SetAVTransportURI")))
            uris.append(request.argument(QStringLiteral("CurrentURI")).value_or(QString()));
        return uris;
    }
    // Counts logged lines with this prefix. The engine writes one for each look that found too
    // little, so the cushion test can step one look at a time.
    static int cushionLooks()
    {
        return int(SessionFixture::logged().filter(QStringLiteral("Waiting for the mirror's playlist: ")).size());
    }
    QString mirrorCast(int back) const
    {
        return QStringLiteral("hls-radio://") + f->service.baseUrl() + QStringLiteral("/api/radio/hls/key-1/at?back=") + QString::number(back);
    }

    // Fills the template reply's @PLAYLIST@ and @KEY@ markers. "key-1" has to match the playlist
    // path routed in init() and the key in mirrorCast.
    static ScriptedReply mirrorReply(const QString &playlist)
    {
        QByteArray body = testData(QStringLiteral("hls/hls_start_reply.json"));
        return ScriptedReply::json(body.replace("@PLAYLIST@", playlist.toUtf8()).replace("@KEY@", "key-1"));
    }

    // Gives the account a refresh token and OIDC tokens valid for 3600 s of virtual time. Being
    // signed in is what makes a play ask for the mirror; signed-out plays are cast directly.
    void signIn()
    {
        f->storeRefreshToken(QStringLiteral("refresh-0"));
        f->registry->read(storeProvider)->setOidcTokens(QStringLiteral("access-0"), Scheduler::current().now().addSecs(3600),
                                                       QStringLiteral("refresh-0"));
    }

    // A target named "Kitchen" for the given address, bound to that address's Quor instance.
    OutputTarget speakerTarget(const QString &address = speakerAddress) const
    {
        return OutputTarget::sonos(address, QStringLiteral("Kitchen"), &quor::Quor::forAddress(address));
    }
    void selectSpeaker(const QString &address = speakerAddress)
    {
        f->registry->read(sonosProvider)->selectTarget(speakerTarget(address));
    }

    // Signed in, on the speaker, the mirror cast at its live edge.
    void castTheMirror()
    {
        signIn();
        selectSpeaker();
        awaitTask(engine->play(station(plainStation)));
        // Exactly one cast, at back 0: the live edge.
        QCOMPARE(castUris(), QStringList{mirrorCast(0)});
        QVERIFY(state().sonosDvrActive);
    }

    // Lets the stall watch read the playlist once, which gives the speaker's window too, and
    // handle what it read: a look still under way would skip the next tick.
    void readTheWindow()
    {
        const auto reads = playlistReads().size();
        // One window-poll interval of virtual time makes exactly one read, which the next line
        // waits for.
        advance(AudioNotifier::sonosWindowPollInterval);
        QTRY_COMPARE(playlistReads().size(), reads + 1);
        QTRY_COMPARE(f->fake.http->requestsUnderway(), 0);
    }

private Q_SLOTS:
    // Turns off info logging for every quor.* category for the whole run.
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("quor.*.info=false"));
    }

    void init()
    {
        f = std::make_unique<SessionFixture>();
        // The simulator has to exist before the engine can reach the speaker. QVERIFY ends the
        // test if it could not start.
        sim = startSpeaker(speakerAddress, QStringLiteral("RINCON_000E58CAST01400"), QStringLiteral("Kitchen"));
        QVERIFY(sim);
        // The mirror reply points at the service's own playlist path, so the engine's reads land
        // on the route below.
        hlsStartReply = mirrorReply(f->service.url(QStringLiteral("/hls/key-1/index.m3u8")).toString());
        playlistSegments = 4;
        playlistStatus = 200;
        // Any other POST under /api/radio/hls/ gets an empty 204.
        f->service.route("POST", QStringLiteral("/api/radio/hls/*"), ScriptedReply{.status = 204});
        // Answers with whatever hlsStartReply holds when the request arrives, so a test may change
        // it after init.
        f->service.route("POST", QStringLiteral("/api/radio/hls/start"), [this](const RecordedRequest &) { return hlsStartReply; });
        // Serves mirrorPlaylist(playlistSegments) while the status is 200, and a bare "gone" body
        // with that status otherwise.
        f->service.route("GET", QStringLiteral("/hls/key-1/index.m3u8"), [this](const RecordedRequest &) {
            return playlistStatus == 200 ? ScriptedReply::text(mirrorPlaylist(playlistSegments))
                                         : ScriptedReply::text("gone", playlistStatus);
        });
        // An empty success for station requests, such as the click a play registers.
        f->service.route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        engine = f->registry->read(audioPlayerProvider);
        // Taken after the engine is read, so it is the player that engine drives.
        player = f->fake.audioPlayers.last();
    }
    void cleanup()
    {
        // A request still on its way (the click a play registers, a last poll) ends before
        // the client goes: its coroutine would otherwise wait for ever, and leak at exit.
        QTest::qWaitFor([this] { return f->fake.http->requestsUnderway() == 0; }, 5000);
        engine.reset();
        f.reset();
        sim.reset();
    }

    // A signed-in play on the speaker goes to the mirror at its live edge, and the local player
    // stays closed.
    void aSignedInStationIsCastFromTheMirrorsLiveEdge()
    {
        signIn();
        selectSpeaker();
        awaitTask(engine->play(station(plainStation)));
        QCOMPARE(castUris(), QStringList{mirrorCast(0)});
        const sim::SimRequest cast = sim->requestsFor(QStringLiteral("SetAVTransportURI")).first();
        // The cast carries no metadata: the argument is an empty string.
        QCOMPARE(cast.argument(QStringLiteral("CurrentURIMetaData")), QString());
        QCOMPARE(sim->transport().state(), sim::SimTransport::State::Playing);
        QCOMPARE(sim->volume(), 33);
        QCOMPARE(state().status, PlayStatus::playing);
        QVERIFY(state().sonosDvrActive);
        // The URI says back=0, yet the state reports 18 s behind live. The nudge rows and the
        // timeline test also treat 18 as the nearest place to live.
        QCOMPARE(state().sonosDvrBackSec, 18);
        QCOMPARE(state().sonosDvrWindowSec, 18);
        // On a speaker, moving in time goes only through the live window, so the local kind of
        // live seeking stays off.
        QVERIFY(!state().liveSeekable);
        QVERIFY(player->openedUrls.isEmpty());
        // The playlist is looked at without the account's token.
        QCOMPARE(playlistReads().size(), 1);
        QVERIFY(!hasHeader(playlistReads().first().headers, "Authorization"));
    }

    void theCastWaitsForACushionOfSegments_data()
    {
        // A value of -1 means the playlist never reaches four segments.
        QTest::addColumn<int>("enoughFromSec"); // -1: never enough
        QTest::addColumn<int>("playlistStatusMeanwhile");
        QTest::addColumn<int>("castAtSec");
        QTest::addRow("enough at once") << 0 << 200 << 0;
        // Looks at 0, 2 and 4 s find three segments; serve(6) gives four, so the cast goes out at
        // 6 s after four reads.
        QTest::addRow("three segments, then four") << 5 << 200 << 6;
        // The reads at 0 and 2 s get 404; serve(4) gives four segments, so the cast goes out at 4
        // s.
        QTest::addRow("not there yet (404), then four") << 4 << 404 << 4;
        // Looks at 0, 2 … 44 s; at 46 s the 45 s are over and the cast goes out anyway.
        QTest::addRow("never enough: gives up after 45 s") << -1 << 200 << 46;
    }
    void theCastWaitsForACushionOfSegments()
    {
        QFETCH(int, enoughFromSec);
        QFETCH(int, playlistStatusMeanwhile);
        QFETCH(int, castAtSec);
        // Whole seconds of virtual time since the test began.
        const auto since = [started = Scheduler::current().elapsed()] {
            return int(std::chrono::duration_cast<std::chrono::seconds>(Scheduler::current().elapsed() - started).count());
        };
        // What the playlist holds at the given second.
        const auto serve = [&](int atSec) {
            const bool enough = enoughFromSec >= 0 && atSec >= enoughFromSec;
            playlistSegments = enough ? 4 : 3;
            playlistStatus = enough ? 200 : playlistStatusMeanwhile;
        };
        serve(0);
        signIn();
        selectSpeaker();
        auto probe = startTask(engine->play(station(plainStation)));
        std::optional<int> castAt;
        // At most 30 rounds, more than the 23 looks of the give-up row.
        for (int look = 1; look <= 30; ++look) {
            // The engine says when a look found too little; when no look comes, the cast does.
            QTRY_VERIFY(!castUris().isEmpty() || cushionLooks() == look);
            if (!castUris().isEmpty()) {
                castAt = since();
                break;
            }
            // While the cushion fills, the engine reports loading.
            QCOMPARE(state().status, PlayStatus::loading);
            // The playlist is set for the second the next look will run at, before time is moved
            // there. Otherwise that look would still see the old content.
            serve(since() + int(AudioNotifier::sonosCushionPoll.count()));
            advance(AudioNotifier::sonosCushionPoll);
        }
        QVERIFY(waitFor(probe));
        QCOMPARE(castUris(), QStringList{mirrorCast(0)});
        QCOMPARE(castAt, std::optional(castAtSec));
        // Reads come 2 s apart from 0 s and stop after 44 s. A cast at 6 s means 6/2+1 = 4 reads;
        // the give-up row gives 44/2+1 = 23, with no read at 46 s.
        QCOMPARE(playlistReads().size(), std::min(castAtSec, 44) / 2 + 1);
        QCOMPARE(state().status, PlayStatus::playing);
    }

    // The listener acts while the speaker has taken the address but not yet answered, so
    // the cast's Play is still to come: it must not come.
    void aCastOnItsWayDoesNotOverrideTheListener_data()
    {
        // Pause and stop run as engine tasks; the two selections are direct calls on the provider.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<PlayStatus>("status");
        QTest::addRow("stop") << u"stop"_qs << PlayStatus::stopped;
        // The local row ends in loading because the fake player's open is never finished here.
        QTest::addRow("select this computer") << u"local"_qs << PlayStatus::loading;
        QTest::addRow("select another speaker") << u"other"_qs << PlayStatus::playing;
        QTest::addRow("pause") << u"pause"_qs << PlayStatus::paused;
    }
    void aCastOnItsWayDoesNotOverrideTheListener()
    {
        QFETCH(QString, meanwhile);
        QFETCH(PlayStatus, status);
        auto other = startSpeaker(otherSpeakerAddress, QStringLiteral("RINCON_000E58CAST02400"), QStringLiteral("Hall"));
        QVERIFY(other);
        // The speaker answers the cast only after 1 s of virtual time, keeping it on its way while
        // the listener acts.
        sim->failAction(QStringLiteral("SetAVTransportURI"), sim::SimFailure::delayed(1s));
        selectSpeaker();
        auto playing = startTask(engine->play(station(plainStation)));
        // Acting only once the speaker holds the request is what puts the listener's action
        // between the cast's request and its answer.
        QTRY_COMPARE(sim->requestsFor(QStringLiteral("SetAVTransportURI")).size(), 1);
        std::shared_ptr<TaskProbe<void>> action;
        if (meanwhile == u"stop")
            action = startTask(engine->stop());
        else if (meanwhile == u"pause")
            action = startTask(engine->pause());
        else if (meanwhile == u"local")
            f->registry->read(sonosProvider)->selectTarget(OutputTarget::local());
        else
            selectSpeaker(otherSpeakerAddress);
        if (action)
            QVERIFY(waitFor(action));
        // The other speaker has to be playing before the first one answers, so the late answer
        // meets a newer operation.
        if (meanwhile == u"other")
            QTRY_COMPARE(other->transport().state(), sim::SimTransport::State::Playing);
        // The first speaker answers at last.
        advance(1s);
        QVERIFY(waitFor(playing));
        // Lets the late answer and any requests that follow it finish before the speaker is
        // checked.
        QTRY_COMPARE(f->fake.http->requestsUnderway(), 0);
        QVERIFY(sim->transport().state() != sim::SimTransport::State::Playing);
        // No Play ever reaches the first speaker; its late answer sends nothing further.
        QCOMPARE(sim->requestsFor(QStringLiteral("Play")).size(), 0);
        // The other speaker shows playing before its answer to Play reaches the engine.
        QTRY_COMPARE(state().status, status);
        // Only stop clears the station. Pause and both kinds of selection keep it.
        QCOMPARE(state().station.has_value(), meanwhile != u"stop");
        if (meanwhile == u"pause") {
            // Playing again casts the station anew; nothing else was on the speaker.
            sim->clearFailures();
            awaitTask(engine->resume());
            QCOMPARE(sim->transport().state(), sim::SimTransport::State::Playing);
            QCOMPARE(state().status, PlayStatus::playing);
        }
    }

    // Replies of an older operation that land after a newer one publish and send nothing.
    void aLateSpeakerReplyDoesNotOverwriteANewerState()
    {
        castTheMirror();
        awaitTask(engine->pause());
        // Resume asks the speaker what it plays; while it waits, the listener stops.
        sim->failAction(QStringLiteral("GetPositionInfo"), sim::SimFailure::delayed(1s));
        auto resumed = startTask(engine->resume());
        QTRY_COMPARE(sim->requestsFor(QStringLiteral("GetPositionInfo")).size(), 1);
        awaitTask(engine->stop());
        advance(1s);
        QVERIFY(waitFor(resumed));
        QTRY_COMPARE(f->fake.http->requestsUnderway(), 0);
        // The late answer about what the speaker plays does not start it again.
        QCOMPARE(sim->transport().state(), sim::SimTransport::State::Stopped);
        QCOMPARE(state().status, PlayStatus::stopped);
        QVERIFY(!state().station);
    }

    void aLateDvrSeekLeavesANewerPlayAlone()
    {
        castTheMirror();
        // Twenty 6 s segments: a window of 120 s, needed so the nudge can go back.
        playlistSegments = 20;
        readTheWindow();
        QTRY_COMPARE(state().sonosDvrWindowSec, 120);
        // The seek's recast is answered only after 1 s.
        sim->failAction(QStringLiteral("SetAVTransportURI"), sim::SimFailure::delayed(1s));
        auto seeking = startTask(engine->dvrNudge(-30));
        // The second cast is the seek's; the first was castTheMirror's.
        QTRY_COMPARE(castUris().size(), 2);
        sim->clearFailures();
        // A newer play of another station finishes while the seek is still waiting.
        awaitTask(engine->play(station(plainStation, QStringLiteral("uuid-2"))));
        QCOMPARE(state().sonosDvrBackSec, 18);
        // Plays sent up to now. The late seek must add none.
        const auto plays = sim->requestsFor(QStringLiteral("Play")).size();
        advance(1s);
        QVERIFY(waitFor(seeking));
        QTRY_COMPARE(f->fake.http->requestsUnderway(), 0);
        QCOMPARE(state().station->stationuuid, QStringLiteral("uuid-2"));
        QCOMPARE(state().sonosDvrBackSec, 18);
        QCOMPARE(sim->requestsFor(QStringLiteral("Play")).size(), plays);
        // The speaker keeps the newer play's cast at the live edge.
        QCOMPARE(sim->transport().uri(), mirrorCast(0));
    }

    void aNewerPlayDuringTheCushionWins()
    {
        // Two segments are below the four the cushion needs, so the first look waits.
        playlistSegments = 2;
        signIn();
        selectSpeaker();
        auto first = startTask(engine->play(station(plainStation)));
        // The first look has happened and the play is waiting on the cushion.
        QTRY_COMPARE(playlistReads().size(), 1);
        // Back to this computer before the cushion fills: nothing goes to the speaker.
        f->registry->read(sonosProvider)->selectTarget(OutputTarget::local());
        // The next look would now find enough, but the output is no longer the speaker.
        playlistSegments = 6;
        advance(AudioNotifier::sonosCushionPoll);
        QVERIFY(waitFor(first));
        // The play continues on this computer. finishOpen completes the fake open so the status
        // can reach playing.
        QTRY_VERIFY(player->isOpenPending());
        player->finishOpen();
        QTRY_COMPARE(state().status, PlayStatus::playing);
        QVERIFY(castUris().isEmpty());
        QVERIFY(!state().sonosDvrActive);
    }

    void theWindowIsReadFromTheMirrorEveryEightSeconds()
    {
        castTheMirror();
        // Six segments: 6 × 6 = 36 s.
        playlistSegments = 6;
        readTheWindow();
        QTRY_COMPARE(state().sonosDvrWindowSec, 36);
        // An unreadable look leaves the window as it was.
        playlistStatus = 503;
        readTheWindow();
        QCOMPARE(state().sonosDvrWindowSec, 36);
        playlistStatus = 200;
        playlistSegments = 20;
        readTheWindow();
        QTRY_COMPARE(state().sonosDvrWindowSec, 120);
        // Stop ends the mirror and its window poll.
        awaitTask(engine->stop());
        // Reads made up to the stop. None may follow, even across a minute of virtual time.
        const auto reads = playlistReads().size();
        advance(1min);
        QCoreApplication::processEvents();
        QCOMPARE(playlistReads().size(), reads);
    }

    // On a speaker the stall watch's look at the playlist is the only fetch of it: the same
    // read gives the speaker's window, so each look costs one request.
    void theSpeakerFetchesThePlaylistOncePerLook()
    {
        castTheMirror();
        // Lets the cast's own requests finish first, so only the polls are counted.
        QTRY_COMPARE(f->fake.http->requestsUnderway(), 0);
        const auto before = playlistReads().size();
        const int looks = 10;
        for (int look = 1; look <= looks; ++look) {
            // Look n lists 4+n segments, so the window becomes 6 × (4+n): look 3 gives 7 segments
            // and 42 s.
            playlistSegments = 4 + look;
            advance(AudioNotifier::sonosWindowPollInterval);
            QTRY_COMPARE(state().sonosDvrWindowSec, 6 * (4 + look));
            QTRY_COMPARE(f->fake.http->requestsUnderway(), 0);
        }
        // Each look costs exactly one read: 10 looks, 10 reads.
        QCOMPARE(playlistReads().size(), before + looks);
    }

    void nudgesRecastWithinTheWindow_data()
    {
        QTest::addColumn<int>("startBack");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("sentBack");
        // From 18 behind live, 30 more back is 48.
        QTest::addRow("back 30 from 18") << 18 << -30 << 48;
        // Forward 30 from 18 would be -12; the cast stays at 18, the nearest place.
        QTest::addRow("forward 30 from 18 stays at 18") << 18 << 30 << 18;
        // 110 + 30 = 140 is past the 120 s window, so it stops at 120.
        QTest::addRow("back 30 from 110 stops at the window") << 110 << -30 << 120;
        // Forward 30 from 110 is 80.
        QTest::addRow("forward 30 from 110") << 110 << 30 << 80;
    }
    void nudgesRecastWithinTheWindow()
    {
        QFETCH(int, startBack);
        QFETCH(int, delta);
        QFETCH(int, sentBack);
        castTheMirror();
        playlistSegments = 20; // 120 s
        readTheWindow();
        QTRY_COMPARE(state().sonosDvrWindowSec, 120);
        // The cast lands at 18; other starting points are reached first with an explicit seek.
        if (startBack != 18) {
            awaitTask(engine->sonosDvrSeek(startBack));
            QCOMPARE(castUris().last(), mirrorCast(startBack));
        }
        awaitTask(engine->dvrNudge(delta));
        QCOMPARE(castUris().last(), mirrorCast(sentBack));
        QCOMPARE(state().sonosDvrBackSec, sentBack);
        QCOMPARE(state().status, PlayStatus::playing);
        QCOMPARE(sim->transport().state(), sim::SimTransport::State::Playing);
    }

    void theNowPlayingControlsMoveTheSpeakersWindow()
    {
        NowPlayingController screen;
        screen.setRegistry(f->registry.get());
        DvrTimelineModel timeline;
        timeline.setRegistry(f->registry.get());
        castTheMirror();
        playlistSegments = 20; // 120 s, of which 102 s are behind the speaker's nearest place
        readTheWindow();
        QTRY_COMPARE(state().sonosDvrWindowSec, 120);
        // With a 120 s window there is room behind 18, so the screen offers rewinding and the
        // timeline allows seeking.
        QVERIFY(screen.rewindableNow());
        QVERIFY(timeline.seekEnabled());
        // A cast at 48 from 18 shows the screen's step back is 30 s.
        screen.nudge(-screen.nudgeSeconds());
        QTRY_COMPARE(castUris().last(), mirrorCast(48));
        QTRY_COMPARE(state().sonosDvrBackSec, 48);
        // A minute behind the nearest place on the scale: 60 + 18 behind live.
        timeline.seekTo(540);
        QTRY_COMPARE(castUris().last(), mirrorCast(78));
        QTRY_COMPARE(state().sonosDvrBackSec, 78);
        // Every move went to the speaker; the local player got no calls.
        QVERIFY(player->calls.isEmpty());
    }

    void aFailedDvrSeekChangesNothing()
    {
        castTheMirror();
        // Every recast now fails with a UPnP fault.
        sim->failAction(QStringLiteral("SetAVTransportURI"), sim::SimFailure::upnpFault(714));
        awaitTask(engine->dvrNudge(-30));
        // The failed seek keeps the old place.
        QCOMPARE(state().sonosDvrBackSec, 18);
        // The failure is only logged, not shown to the listener.
        QVERIFY(!state().errorNotice);
        QVERIFY(std::any_of(SessionFixture::logged().cbegin(), SessionFixture::logged().cend(), [](const QString &line) {
            return line.startsWith(QStringLiteral("sonos dvr seek failed: "));
        }));
    }

    void stationsWithoutTheMirrorAreCastDirectly_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("sent");
        // Signed out, so no mirror is asked for: the plain http station is cast as the speaker's
        // radio kind.
        QTest::addRow("signed out, plain http: the speaker's radio kind")
            << false << plainStation << QStringLiteral("x-rincon-mp3radio://127.0.0.1:9/jazz.mp3");
        QTest::addRow("signed out, a playlist: followed as HLS")
            << false << QStringLiteral("http://127.0.0.1:9/live/index.M3U8")
            << QStringLiteral("hls-radio://http://127.0.0.1:9/live/index.M3U8");
        // Signed in, but the mirror start answers 503 (set below), so the station is cast
        // directly.
        QTest::addRow("mirror refused, https: the station's own address")
            << true << secureStation << QStringLiteral("x-rincon-mp3radio://127.0.0.1:9/jazz.mp3");
    }
    void stationsWithoutTheMirrorAreCastDirectly()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, address);
        QFETCH(QString, sent);
        // Any start of the mirror now fails, which only matters to the signed-in row.
        hlsStartReply = ScriptedReply::json(R"({"error":"busy"})", 503);
        if (signedIn)
            signIn();
        selectSpeaker();
        awaitTask(engine->play(station(address)));
        QCOMPARE(castUris(), QStringList{sent});
        QCOMPARE(sim->volume(), 33);
        QCOMPARE(state().status, PlayStatus::playing);
        QVERIFY(!state().sonosDvrActive);
        QVERIFY(!state().liveSeekable);
        QVERIFY(!state().errorNotice);
        QVERIFY(player->openedUrls.isEmpty());
        // Not taken over: resuming tells the speaker to play on.
        awaitTask(engine->pause());
        awaitTask(engine->resume());
        // Resume sends Play again instead of a new cast: still one cast, two Plays counting the
        // first one.
        QCOMPARE(castUris().size(), 1);
        QCOMPARE(sim->requestsFor(QStringLiteral("Play")).size(), 2);
    }

    void speakerFailuresOfAPlayBecomeNotices_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("notice");
        QTest::addRow("a fault of the speaker") << speakerAddress
            << QStringLiteral("Couldn't play \"Jazz FM\" \u2014 the stream may be offline or unsupported.");
        // No simulator answers here, so the notice speaks of reaching the station rather than
        // playing it.
        QTest::addRow("no speaker at the address") << silentSpeakerAddress
            << QStringLiteral("Couldn't reach \"Jazz FM\" \u2014 the address may be wrong or the station offline.");
    }
    void speakerFailuresOfAPlayBecomeNotices()
    {
        QFETCH(QString, address);
        QFETCH(QString, notice);
        // This fault is set on the simulator at speakerAddress only; the silent row fails before
        // any action is answered.
        sim->failAction(QStringLiteral("SetAVTransportURI"), sim::SimFailure::upnpFault(714, QStringLiteral("Illegal MIME-type")));
        selectSpeaker(address);
        awaitTask(engine->play(station(plainStation)));
        // A failed play stops, shows the notice and keeps the station, so the listener can try
        // again.
        QCOMPARE(state().status, PlayStatus::stopped);
        QCOMPARE(state().errorNotice, notice);
        QCOMPARE(state().station->stationuuid, QStringLiteral("uuid-1"));
    }

    void aSpeakerThatTakesTooLongIsATimeLimitNotice()
    {
        // A 5 s request limit, so the test needs only 5 s of virtual time.
        quor::QuorSettings::setRequestTimeout(5);
        sim->failAction(QStringLiteral("SetAVTransportURI"), sim::SimFailure::neverAnswer());
        selectSpeaker();
        auto probe = startTask(engine->play(station(plainStation)));
        QTRY_COMPARE(sim->requestsFor(QStringLiteral("SetAVTransportURI")).size(), 1);
        // Reaches the limit while the speaker never answers.
        advance(5s);
        QVERIFY(waitFor(probe));
        // Restored before the notice is checked, so a failing check does not leave the short limit
        // to later tests.
        quor::QuorSettings::setRequestTimeout(std::nullopt);
        QCOMPARE(state().errorNotice, QStringLiteral("\"Jazz FM\" took too long to respond \u2014 it may be offline."));
    }

    void anotherControllerOnTheSpeakerIsNoticedAtResume()
    {
        castTheMirror();
        awaitTask(engine->pause());
        QCOMPARE(state().status, PlayStatus::paused);
        QCOMPARE(sim->transport().state(), sim::SimTransport::State::PausedPlayback);
        // Another controller puts a different stream on the paused speaker.
        sim->takeOverTransport(QStringLiteral("x-sonos-spotify:spotify%3atrack%3a1?sid=9"));
        awaitTask(engine->resume());
        // Cast again from the live edge, with a new mirror; the other stream is not resumed.
        QCOMPARE(castUris(), (QStringList{mirrorCast(0), mirrorCast(0)}));
        // The new cast started a second mirror.
        QCOMPARE(f->service.requestsTo(QStringLiteral("/api/radio/hls/start")).size(), 2);
        QCOMPARE(state().status, PlayStatus::playing);
        QCOMPARE(state().sonosDvrBackSec, 18);
    }

    void speakerCommandsActOnTheSpeaker()
    {
        castTheMirror();
        // 1.7 is held at 1.0, which the speaker shows as 100.
        awaitTask(engine->setVolume(1.7));
        QCOMPARE(sim->volume(), 100);
        QCOMPARE(state().volume, 1.0);
        awaitTask(engine->setVolume(0.125));
        // 0.125 × 100 = 12.5 reaches the speaker as 13.
        QCOMPARE(sim->volume(), 13);
        awaitTask(engine->pause());
        QCOMPARE(sim->transport().state(), sim::SimTransport::State::PausedPlayback);
        awaitTask(engine->resume());
        QCOMPARE(sim->transport().state(), sim::SimTransport::State::Playing);
        // Resuming the engine's own cast sends Play and does not cast again.
        QCOMPARE(castUris().size(), 1);
        // Seeking live radio on a speaker goes through its live window only.
        engine->seek(5s);
        QCoreApplication::processEvents();
        QVERIFY(sim->requestsFor(QStringLiteral("Seek")).isEmpty());
        QVERIFY(player->calls.isEmpty());
        awaitTask(engine->stop());
        QCOMPARE(sim->transport().state(), sim::SimTransport::State::Stopped);
        QCOMPARE(state().status, PlayStatus::stopped);
        QVERIFY(!state().station);
        QVERIFY(!state().sonosDvrActive);
        // Stop keeps the last volume.
        QCOMPARE(state().volume, 0.125);
    }

    void failedSpeakerCommandsReachTheCallerAndChangeNothing_data()
    {
        QTest::addColumn<QString>("action");
        // Each row makes the named UPnP action of the speaker fail.
        QTest::addRow("pause") << QStringLiteral("Pause");
        QTest::addRow("resume") << QStringLiteral("Play");
        QTest::addRow("volume") << QStringLiteral("SetVolume");
        QTest::addRow("stop") << QStringLiteral("Stop");
    }
    void failedSpeakerCommandsReachTheCallerAndChangeNothing()
    {
        QFETCH(QString, action);
        castTheMirror();
        // Resume needs a paused speaker, so the Play row pauses first.
        if (action == u"Play")
            awaitTask(engine->pause());
        // A snapshot to compare the whole state against after the failure.
        const PlayerState before = state();
        sim->failAction(action, sim::SimFailure::upnpFault(701));
        QCoro::Task<> task = action == u"Pause" ? engine->pause()
            : action == u"Play"                 ? engine->resume()
            : action == u"SetVolume"            ? engine->setVolume(0.9)
                                                : engine->stop();
        auto probe = startTask(std::move(task));
        QVERIFY(waitFor(probe));
        // The fault reaches the caller as the task's error.
        QVERIFY(probe->error);
        // The state is exactly as before the failed command.
        QCOMPARE(state(), before);
        // A failed stop keeps the mirror: its window is still read.
        if (action == u"Stop") {
            const auto reads = playlistReads().size();
            advance(AudioNotifier::sonosWindowPollInterval);
            QTRY_COMPARE(playlistReads().size(), reads + 1);
        }
    }

    void playerEventsAreIgnoredWhileOnASpeaker()
    {
        castTheMirror();
        const PlayerState before = state();
        // Status, position, duration, title and completion from the local player, none of which
        // may touch the state while a speaker plays.
        player->emitStatus(AudioPlayer::ProcessingState::Buffering, false);
        player->emitPosition(12s);
        player->emitDuration(60s);
        player->emitStreamTitle(QStringLiteral("Local title"));
        player->complete();
        QCOMPARE(state(), before);
    }

    void movingFromThisComputerToASpeakerWhilePlaying()
    {
        // The fake opens at once, so a play needs no finishOpen.
        player->setOpensImmediately(true);
        signIn();
        awaitTask(engine->play(station(plainStation)));
        player->emitStatus(AudioPlayer::ProcessingState::Ready, true);
        QCOMPARE(state().status, PlayStatus::playing);
        // On this computer the live stream can be seeked; on the speaker below it cannot.
        QVERIFY(state().liveSeekable);
        // Cleared so the first call after the change can be checked.
        player->calls.clear();
        selectSpeaker();
        // The local player is stopped before anything goes to the speaker.
        QCOMPARE(player->calls.first(), QStringLiteral("stop"));
        QTRY_COMPARE(castUris(), QStringList{mirrorCast(0)});
        QTRY_VERIFY(state().sonosDvrActive);
        QCOMPARE(state().status, PlayStatus::playing);
        QVERIFY(!state().liveSeekable);
        // And back: the speaker stops, this computer plays the same station.
        f->registry->read(sonosProvider)->selectTarget(OutputTarget::local());
        QTRY_COMPARE(sim->transport().state(), sim::SimTransport::State::Stopped);
        // The second open is this computer taking the station back.
        QTRY_COMPARE(player->openedUrls.size(), 2);
        player->emitStatus(AudioPlayer::ProcessingState::Ready, true);
        QCOMPARE(state().status, PlayStatus::playing);
        QVERIFY(!state().sonosDvrActive);
        QCOMPARE(state().station->stationuuid, QStringLiteral("uuid-1"));
    }

    void changingOutputWhilePausedOrStopped_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addRow("paused: stopped") << true;
        QTest::addRow("stopped: nothing") << false;
    }
    void changingOutputWhilePausedOrStopped()
    {
        QFETCH(bool, paused);
        player->setOpensImmediately(true);
        awaitTask(engine->play(station(plainStation)));
        player->emitStatus(AudioPlayer::ProcessingState::Ready, true);
        if (paused) {
            awaitTask(engine->pause());
            // Ready but not playing is what moves the state to paused.
            player->emitStatus(AudioPlayer::ProcessingState::Ready, false);
            QCOMPARE(state().status, PlayStatus::paused);
        } else {
            awaitTask(engine->stop());
        }
        player->calls.clear();
        selectSpeaker();
        QCoreApplication::processEvents();
        // Changing output while paused or stopped ends in stopped and casts nothing.
        QCOMPARE(state().status, PlayStatus::stopped);
        // Only a paused player has something to stop.
        QCOMPARE(player->calls, paused ? QStringList{QStringLiteral("stop")} : QStringList{});
        QVERIFY(castUris().isEmpty());
        if (paused) {
            // Pressing play then starts the station on the speaker.
            awaitTask(engine->resume());
            // Not signed in here, so the resume casts the station directly as the radio kind.
            QCOMPARE(castUris(), QStringList{QStringLiteral("x-rincon-mp3radio://127.0.0.1:9/jazz.mp3")});
            QCOMPARE(state().status, PlayStatus::playing);
        }
    }

    void thePositionOfWhatTheSpeakerPlaysIsFollowed()
    {
        selectSpeaker();
        awaitTask(engine->play(station(plainStation)));
        // The simulator now reports a 10 min length.
        sim->transport().setDuration(10min);
        engine->startSonosPolling();
        // One second of virtual time gives a 1 s position at the first poll.
        advance(1s);
        QTRY_COMPARE(state().duration, std::optional<std::chrono::milliseconds>(10min));
        QCOMPARE(state().position, std::optional<std::chrono::milliseconds>(1s));
        // A speaker that does not know the length keeps the one known.
        sim->transport().setDuration(0s);
        advance(1s);
        QTRY_COMPARE(state().position, std::optional<std::chrono::milliseconds>(2s));
        QCOMPARE(state().duration, std::optional<std::chrono::milliseconds>(10min));
        // Back on this computer, the poll ends at its next tick.
        const auto asked = sim->requestsFor(QStringLiteral("GetPositionInfo")).size();
        f->registry->read(sonosProvider)->selectTarget(OutputTarget::local());
        // Five seconds is more than the ticks seen above, yet no question follows.
        advance(5s);
        QCoreApplication::processEvents();
        QCOMPARE(sim->requestsFor(QStringLiteral("GetPositionInfo")).size(), asked);
        // The station opens on this computer after the change.
        QTRY_VERIFY(player->isOpenPending());
        player->finishOpen();
        QTRY_COMPARE(state().status, PlayStatus::playing);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(SonosCastEngineTest)
#include "sonos_cast_engine_test.moc"
