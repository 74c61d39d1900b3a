// The listener's devices share one now-playing record on the service. The engine on virtual
// time with a signed-in account against a scripted loopback service and the fake player:
// what it reports and when, the 8-second look that stops playback here when another device
// has taken over, the takeover notice (shown every time, even with the same text), and the
// home screen's offer to continue what another device played.
#include "app/notice_controller.h"
#include "app/session_prompts.h"
#include "marlowen/providers/providers.h"
#include "providers/audio_provider.h"
#include "providers/handoff_provider.h"
#include "services/device_identity.h"
#include "widgets/handoff_banner.h"

#include "await_task.h"
#include "session_fixture.h"

#include <QHostInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
// The shared now-playing record: PUT reports this device's playback, and GET reads whichever
// device reported last.
const QString nowPlayingPath = QStringLiteral("/api/podcasts/now-playing");
} // namespace

// Each test gets a fresh fixture, the engine from its registry and the last fake player made; the
// GET route reads recordReply on every request, so a test sets it before the request happens.
class HandoffEngineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> f;
    std::shared_ptr<AudioNotifier> engine;
    QPointer<FakeAudioPlayer> player;
    // What the service answers to GET now-playing; "updated_at" is set secondsOld before now.
    ScriptedReply recordReply = ScriptedReply::json("{}");

    const PlayerState &state() const { return engine->state(); }
    // This device's id, used to make a record count as its own and to check the id sent in
    // reports.
    QString thisDevice() { return f->registry->read(deviceIdentityProvider)->deviceId; }

    // The url points at the loopback service, and the uuid is built from the name, so two names
    // give two distinct stations.
    RadioStation station(const QString &name = QStringLiteral("Jazz FM")) const
    {
        RadioStation s;
        s.stationuuid = QStringLiteral("uuid-") + name;
        s.name = name;
        s.url = f->service.url(QStringLiteral("/station.mp3")).toString();
        return s;
    }

    // An access token valid for two hours of virtual time and no refresh token, enough for
    // requests to carry a bearer.
    void signIn()
    {
        f->registry->read(storeProvider)->setOidcTokens(QStringLiteral("access-0"), Scheduler::current().now().addSecs(7200),
                                                       std::nullopt);
    }

    QList<RecordedRequest> nowPlayingRequests(const QByteArray &method) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : f->service.requests())
            if (request.path == nowPlayingPath && request.method == method)
                found.append(request);
        return found;
    }

    // The body of the latest report, or an empty object before any report is sent.
    QJsonObject lastReport() const
    {
        const QList<RecordedRequest> puts = nowPlayingRequests("PUT");
        return puts.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(puts.last().body).object();
    }

    // Test records are written with single quotes and turned into JSON by replacing them with
    // double quotes. LLONG_MIN leaves out updated_at; otherwise it is set secondsOld before
    // virtual now, so 10 gives a record ten seconds old.
    void answerWith(const QByteArray &singleQuoted, qint64 secondsOld, int status = 200)
    {
        QJsonObject record = QJsonDocument::fromJson(QByteArray(singleQuoted).replace('\'', char(34))).object();
        if (secondsOld != LLONG_MIN)
            record.insert(QStringLiteral("updated_at"), Scheduler::current().now().addSecs(-secondsOld).toString(Qt::ISODate));
        recordReply = ScriptedReply::json(QJsonDocument(record).toJson(QJsonDocument::Compact), status);
    }

    // Order matters: the open waits for finishOpen, and only a Ready status with playing true
    // makes the state playing.
    void playToPlaying(const RadioStation &s)
    {
        auto probe = startTask(engine->play(s));
        QTRY_VERIFY(player->isOpenPending());
        player->finishOpen();
        QVERIFY(waitFor(probe));
        player->emitStatus(AudioPlayer::ProcessingState::Ready, true);
        QCOMPARE(state().status, PlayStatus::playing);
    }

    // One tick of the heartbeat, and the requests it makes.
    void heartbeatTick(qsizetype requestsBefore)
    {
        f->time->scheduler.advance(AudioNotifier::takeoverCheckInterval);
        QTRY_VERIFY(f->service.requests().size() > requestsBefore);
        QVERIFY(f->fake.http->waitUntilIdle());
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<SessionFixture>();
        // No mirror from this service: the station is played directly.
        f->service.route("POST", QStringLiteral("/api/radio/hls/*"), ScriptedReply{.status = 503});
        f->service.route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        // Reports are accepted with an empty JSON body.
        f->service.route("PUT", nowPlayingPath, ScriptedReply::json("{}"));
        f->service.route("GET", nowPlayingPath, [this](const RecordedRequest &) { return recordReply; });
        engine = f->registry->read(audioPlayerProvider);
        player = f->fake.audioPlayers.last();
    }
    void cleanup()
    {
        // Stopping here ends the heartbeat before the fixture goes; a signed-in stop also sends
        // its report, hence the wait for idle.
        if (engine)
            awaitTask(engine->stop());
        QVERIFY(f->fake.http->waitUntilIdle());
        engine.reset();
        f.reset();
    }

    // While signed out, no playing, no three check intervals, no pause and no stop reaches the
    // record.
    void playingSignedOutTellsTheServiceNothing()
    {
        playToPlaying(station());
        f->time->scheduler.advance(3 * AudioNotifier::takeoverCheckInterval);
        awaitTask(engine->pause());
        awaitTask(engine->stop());
        QVERIFY(f->fake.http->waitUntilIdle());
        QVERIFY(nowPlayingRequests("PUT").isEmpty());
        QVERIFY(nowPlayingRequests("GET").isEmpty());
    }

    // Each change sends one report, in order: play, pause, resume, stop.
    void playPauseResumeAndStopAreReportedInTheServicesOrder()
    {
        signIn();
        const RadioStation jazz = station();
        playToPlaying(jazz);
        QTRY_COMPARE(nowPlayingRequests("PUT").size(), 1);
        const QByteArray name = DeviceIdentityService::deviceNameFor(QHostInfo::localHostName()).toUtf8();
        // Compared byte for byte, so field order and compact form matter: item, position_seconds,
        // is_playing, device_id, device_name.
        const QByteArray expected = QByteArray("{\"item\":{\"type\":\"radio\",\"station\":") + jazz.toJson()
                                    + "},\"position_seconds\":0,\"is_playing\":true,\"device_id\":\"" + thisDevice().toUtf8()
                                    + "\",\"device_name\":\"" + name + "\"}";
        QCOMPARE(nowPlayingRequests("PUT").last().body, expected);
        QCOMPARE(nowPlayingRequests("PUT").last().header("Authorization"), QByteArray("Bearer access-0"));

        awaitTask(engine->pause());
        QTRY_COMPARE(nowPlayingRequests("PUT").size(), 2);
        QCOMPARE(lastReport().value(u"is_playing"), QJsonValue(false));
        awaitTask(engine->resume());
        QTRY_COMPARE(nowPlayingRequests("PUT").size(), 3);
        QCOMPARE(lastReport().value(u"is_playing"), QJsonValue(true));

        // Stop waits for its report, which still names the station.
        awaitTask(engine->stop());
        // Counted without waiting, since the stop task ends only after its report.
        QCOMPARE(nowPlayingRequests("PUT").size(), 4);
        QCOMPARE(lastReport().value(u"is_playing"), QJsonValue(false));
        QCOMPARE(lastReport().value(u"item").toObject().value(u"station").toObject().value(u"name"), QJsonValue(jazz.name));
        QCOMPARE(state().status, PlayStatus::stopped);
    }

    void heartbeat_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<qint64>("secondsOld");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice"); // empty: playback goes on here
        QTest::addColumn<bool>("reportsItself");
        // This device's own record, and another device's record that is paused, 30 s old or
        // absent, all get a fresh report from this device. Another device playing 10 s ago takes
        // over and is named in the notice, or called "another device" when its name is empty. A
        // failed read does nothing.
        QTest::addRow("this device's own record: refreshed")
                << QByteArray("{'item':{'type':'radio'},'device_id':'@THIS@','is_playing':true}") << 3LL << 200 << QString() << true;
        QTest::addRow("another device playing, 10 s old: taken over")
                << QByteArray("{'item':{'type':'radio'},'device_id':'laptop','device_name':'Laptop','is_playing':true}") << 10LL
                << 200 << QStringLiteral("Playback moved to Laptop") << false;
        QTest::addRow("another device, 30 s old: this one reports itself")
                << QByteArray("{'item':{'type':'radio'},'device_id':'laptop','device_name':'Laptop','is_playing':true}") << 30LL
                << 200 << QString() << true;
        QTest::addRow("another device that has paused: this one reports itself")
                << QByteArray("{'item':{'type':'radio'},'device_id':'laptop','device_name':'Laptop','is_playing':false}") << 2LL
                << 200 << QString() << true;
        QTest::addRow("another device without a name")
                << QByteArray("{'item':{'type':'radio'},'device_id':'laptop','device_name':'','is_playing':true}") << 2LL << 200
                << QStringLiteral("Playback moved to another device") << false;
        QTest::addRow("an account that never reported: this one reports itself") << QByteArray("{}") << LLONG_MIN << 200 << QString()
                                                                                  << true;
        QTest::addRow("the service fails: nothing this tick") << QByteArray("{}") << LLONG_MIN << 503 << QString() << false;
    }
    // Starts from one report with all requests done, so the single tick's GET and any PUT after it
    // can be counted.
    void heartbeat()
    {
        QFETCH(QByteArray, record);
        QFETCH(qint64, secondsOld);
        QFETCH(int, status);
        QFETCH(QString, notice);
        QFETCH(bool, reportsItself);
        signIn();
        playToPlaying(station());
        QTRY_COMPARE(nowPlayingRequests("PUT").size(), 1);
        QVERIFY(f->fake.http->waitUntilIdle());
        player->emitPosition(42s); // live radio is reported at 0 whatever the player says
        answerWith(record.replace("@THIS@", thisDevice().toUtf8()), secondsOld, status);
        heartbeatTick(f->service.requests().size());
        QTRY_COMPARE(nowPlayingRequests("GET").size(), 1);
        if (notice.isEmpty()) {
            // No condition marks that nothing more will come, so a short real wait lets a late
            // report arrive before counting.
            QTest::qWait(50);
            QCOMPARE(state().status, PlayStatus::playing);
            QCOMPARE(nowPlayingRequests("PUT").size(), reportsItself ? 2 : 1);
            if (reportsItself) {
                QCOMPARE(lastReport().value(u"is_playing"), QJsonValue(true));
                QCOMPARE(lastReport().value(u"position_seconds"), QJsonValue(0));
            }
            return;
        }
        // A takeover stops the player, clears the station and sets the notice.
        QTRY_COMPARE(state().status, PlayStatus::stopped);
        QCOMPARE(state().takeoverNotice, std::optional<QString>(notice));
        QVERIFY(!state().station);
        QCOMPARE(player->calls.last(), QStringLiteral("stop"));
        // The other device owns the record now, and this one looks no more.
        QCOMPARE(nowPlayingRequests("PUT").size(), 1);
        f->time->scheduler.advance(3 * AudioNotifier::takeoverCheckInterval);
        QVERIFY(f->fake.http->waitUntilIdle());
        QCOMPARE(nowPlayingRequests("GET").size(), 1);
    }

    // The check runs only while playing: no GET through three intervals paused, one after
    // resuming, none after stop.
    void theHeartbeatRunsOnlyWhilePlaying()
    {
        signIn();
        playToPlaying(station());
        awaitTask(engine->pause());
        // The player's own status must show paused too, as a real player would.
        player->emitStatus(AudioPlayer::ProcessingState::Ready, false);
        f->time->scheduler.advance(3 * AudioNotifier::takeoverCheckInterval);
        QVERIFY(f->fake.http->waitUntilIdle());
        QCOMPARE(nowPlayingRequests("GET").size(), 0);
        awaitTask(engine->resume());
        player->emitStatus(AudioPlayer::ProcessingState::Ready, true);
        heartbeatTick(f->service.requests().size());
        QTRY_COMPARE(nowPlayingRequests("GET").size(), 1);
        awaitTask(engine->stop());
        f->time->scheduler.advance(3 * AudioNotifier::takeoverCheckInterval);
        QVERIFY(f->fake.http->waitUntilIdle());
        QCOMPARE(nowPlayingRequests("GET").size(), 1);
    }

    // The frame shows the notice and clears it, so the same text shows again next time.
    void theSameTakeoverNoticeShowsEveryTime()
    {
        signIn();
        // The frame takes the notice into a snack bar and clears it from the state, so the same
        // text can show again in the next round.
        SessionPrompts frame(*f->registry, nullptr);
        NoticeController &notices = *f->registry->read(noticeControllerProvider);
        QSignalSpy shown(&notices, &NoticeController::snackBarChanged);
        answerWith("{'item':{'type':'radio'},'device_id':'laptop','device_name':'Laptop','is_playing':true}", 1);
        for (int round = 0; round < 2; ++round) {
            playToPlaying(station());
            QVERIFY(f->fake.http->waitUntilIdle());
            shown.clear();
            // Set again each round so updated_at stays one second before the current virtual time,
            // which the previous ticks have moved on.
            answerWith("{'item':{'type':'radio'},'device_id':'laptop','device_name':'Laptop','is_playing':true}", 1);
            heartbeatTick(f->service.requests().size());
            // Waits for the signal rather than the text, since the text is the same in both
            // rounds.
            QTRY_VERIFY(shown.size() > 0);
            QCOMPARE(notices.snackBarText(), QStringLiteral("Playback moved to Laptop"));
            QVERIFY(!state().takeoverNotice); // cleared once shown
            notices.hideCurrentSnackBar();
        }
    }

    // Only a radio item with a station plays; any other record finishes quietly with nothing
    // opened.
    void continuingPlaysTheReportedStation_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("plays"); // empty: nothing
        QTest::addRow("radio") << QByteArray("{'item':{'type':'radio','station':{'stationuuid':'s1','name':'Lofi','url':'@URL@'}}}")
                               << QStringLiteral("Lofi");
        QTest::addRow("another kind of item") << QByteArray("{'item':{'type':'recording'}}") << QString();
        QTest::addRow("no item") << QByteArray("{'device_id':'x'}") << QString();
        QTest::addRow("radio without a station") << QByteArray("{'item':{'type':'radio'}}") << QString();
    }
    void continuingPlaysTheReportedStation()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, plays);
        // The station url is put in before the quotes are converted, so the fake player can open
        // it.
        record.replace("@URL@", station().url.toUtf8()).replace('\'', char(34));
        auto probe = startTask(engine->playFromNowPlaying(QJsonDocument::fromJson(record).object()));
        if (plays.isEmpty()) {
            QVERIFY(waitFor(probe));
            QVERIFY(!state().station);
            QVERIFY(player->openedUrls.isEmpty());
            return;
        }
        QTRY_VERIFY(player->isOpenPending());
        player->finishOpen();
        QVERIFY(waitFor(probe));
        QCOMPARE(state().station->name, plays);
        QCOMPARE(player->openedUrls.last(), QUrl(station().url));
    }

    // Continuing an episode starts it where the service keeps its place (not the record's),
    // and from then on this device reports it, with its place, as the one playing.
    void continuingAnEpisodeStartsAtItsPlaceAndReportsIt()
    {
        signIn();
        f->service.route("GET", QStringLiteral("/api/podcasts/episodes/e1/position"),
                         ScriptedReply::json("{\"position_seconds\":125,\"completed\":false}"));
        // Saves of the episode's place are accepted, so none of them fails during the test.
        f->service.route("PUT", QStringLiteral("/api/podcasts/episodes/*"), ScriptedReply::json("{}"));
        QByteArray record("{'item':{'type':'podcast','episode':{'episode_id':'e1','show_id':'p1','title':'Morning',"
                          "'audio_url':'@URL@'},'show':{'show_id':'p1','title':'Mornings'}},'position_seconds':9}");
        record.replace("@URL@", station().url.toUtf8()).replace('\'', char(34));
        auto probe = startTask(engine->playFromNowPlaying(QJsonDocument::fromJson(record).object()));
        QTRY_VERIFY(player->isOpenPending());
        player->finishOpen();
        QVERIFY(waitFor(probe));
        QCOMPARE(player->openedUrls.last(), QUrl(station().url));
        // Opened at the service's place (125 s), not at the record's (9 s).
        QVERIFY2(player->calls.contains(QStringLiteral("open ") + station().url + QStringLiteral(" at 125000")),
                 qPrintable(player->calls.join(u'|')));
        QVERIFY(state().episode);
        QCOMPARE(state().episode->episodeId, QStringLiteral("e1"));
        QCOMPARE(state().show->title, QStringLiteral("Mornings"));
        QVERIFY(f->fake.http->waitUntilIdle());
        const QJsonObject report = lastReport();
        QCOMPARE(report.value(u"item").toObject().value(u"type").toString(), QStringLiteral("podcast"));
        QCOMPARE(report.value(u"item").toObject().value(u"episode").toObject().value(u"episode_id").toString(),
                 QStringLiteral("e1"));
        QCOMPARE(report.value(u"is_playing").toBool(), true);
        QCOMPARE(report.value(u"device_id").toString(), thisDevice());
    }

    // A station whose name is a number fails to parse with FormatError, and the station already
    // playing goes on.
    void aMalformedStationFailsWithoutStoppingWhatPlays()
    {
        playToPlaying(station());
        const QJsonObject record = QJsonDocument::fromJson(R"({"item":{"type":"radio","station":{"name":7}}})").object();
        QVERIFY_THROWS_EXCEPTION(FormatError, awaitTask(engine->playFromNowPlaying(record)));
        QCOMPARE(state().status, PlayStatus::playing);
        QCOMPARE(state().station->name, QStringLiteral("Jazz FM"));
    }

    void theBannerOffersAnotherDevicesStation()
    {
        signIn();
        // A paused record an hour old is still offered.
        answerWith(QByteArray("{'item':{'type':'radio','station':{'stationuuid':'s1','name':'Lofi','url':'@URL@'}},"
                              "'device_id':'laptop','device_name':'Laptop','is_playing':false,'position_seconds':0}")
                           .replace("@URL@", station().url.toUtf8()),
                   3600);
        HandoffBannerController banner(f->registry.get(), nullptr);
        QVERIFY(!banner.shown()); // loading
        QTRY_VERIFY(banner.shown());
        // The text names the station in curly quotes and the device after a dash.
        QCOMPARE(banner.text(), QStringLiteral("Continue \u201CLofi\u201D \u2014 last played on Laptop"));

        // Continuing hides the banner at once and starts the station, whose open then waits for
        // finishOpen.
        banner.continuePlayback();
        QVERIFY(!banner.shown());
        QTRY_VERIFY(player->isOpenPending());
        player->finishOpen();
        QTRY_COMPARE(state().station->name, QStringLiteral("Lofi"));
    }

    void theBannerShowsNothing_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("playingHere");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("asks");
        // Signed out or playing here, the banner does not ask at all; a failing service is asked
        // but shows nothing.
        QTest::addRow("signed out") << false << false << 200 << false;
        QTest::addRow("this device plays") << true << true << 200 << false;
        QTest::addRow("the service fails") << true << false << 500 << true;
    }
    void theBannerShowsNothing()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, playingHere);
        QFETCH(int, status);
        QFETCH(bool, asks);
        if (signedIn)
            signIn();
        if (playingHere)
            playToPlaying(station());
        answerWith("{'item':{'type':'radio','station':{'name':'Lofi'}},'device_id':'laptop'}", 60, status);
        const qsizetype getsBefore = nowPlayingRequests("GET").size();
        HandoffBannerController banner(f->registry.get(), nullptr);
        const auto candidate = f->registry->read(handoffCandidateProvider);
        // Waits until the candidate has finished loading, whether it asked or not, before
        // checking.
        QTRY_VERIFY(!candidate->state().isLoading());
        QVERIFY(f->fake.http->waitUntilIdle());
        QVERIFY(!banner.shown());
        QCOMPARE(nowPlayingRequests("GET").size() > getsBefore, asks);
    }

    // Dismissal lasts even when a new access token makes the candidate ask again, this time with
    // the new bearer.
    void dismissingHidesTheBannerForGoodAndANewTokenAsksAgain()
    {
        signIn();
        answerWith("{'item':{'type':'radio','station':{'name':'Lofi'}},'device_id':'laptop'}", 60);
        HandoffBannerController banner(f->registry.get(), nullptr);
        QTRY_VERIFY(banner.shown());
        banner.dismiss();
        QVERIFY(!banner.shown());
        const qsizetype gets = nowPlayingRequests("GET").size();
        f->registry->read(storeProvider)->setOidcTokens(QStringLiteral("access-1"), Scheduler::current().now().addSecs(7200),
                                                       std::nullopt);
        QTRY_COMPARE(nowPlayingRequests("GET").size(), gets + 1);
        QCOMPARE(nowPlayingRequests("GET").last().header("Authorization"), QByteArray("Bearer access-1"));
        QVERIFY(f->fake.http->waitUntilIdle());
        // A short real wait lets a late result reach the banner before checking that it stays
        // hidden.
        QTest::qWait(50);
        QVERIFY(!banner.shown());
    }
};

// Runs without a GUI application.
QTEST_GUILESS_MAIN(HandoffEngineTest)
#include "handoff_engine_test.moc"
