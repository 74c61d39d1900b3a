// How the engine brings a live station to the player: directly, through the service's HLS
// mirror (kept alive and watched), or through its relay (reopened with fresh tokens). On
// virtual time, with a real account against a scripted identity provider and service.
#include "marlowen/providers/providers.h"
#include "providers/audio_provider.h"
#include "providers/live_transport.h"
#include "providers/sonos_provider.h"
#include "quor/src/core/quor.h"

#include "await_task.h"
#include "session_fixture.h"

#include "test_data.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {

// Builds the station every test plays; only the address varies, and the name "Jazz FM" is what the
// expected log lines and error notice below quote.
RadioStation station(const QString &address)
{
    RadioStation s;
    s.stationuuid = QStringLiteral("uuid-1");
    s.name = QStringLiteral("Jazz FM");
    s.url = address;
    return s;
}

// The two addresses differ only in scheme, and the scheme decides the fallback when the mirror
// fails: the https one is then opened directly, the http one through the relay.
const QString plainStation = QStringLiteral("http://127.0.0.1:9/jazz.mp3");
const QString secureStation = QStringLiteral("https://127.0.0.1:9/jazz.mp3");
} // namespace

class LiveTransportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> f;
    // Read from the registry in init and released in cleanup before the fixture, so it does not
    // outlive the fixture it came from.
    std::shared_ptr<AudioNotifier> engine;
    // The fake player the fixture made last, taken right after the engine is read; its openedUrls
    // and calls record what the engine asked of it.
    QPointer<FakeAudioPlayer> player;
    // What the service answers to HLS start; the playlist it names is served by the same server.
    ScriptedReply hlsStartReply;
    // The mirror's playlist; without one set, a playlist that grows by a segment per read.
    std::optional<ScriptedReply> playlistReply;
    // Counts reads of the default growing playlist; the first read gives segments 41…45 (30 s),
    // each later read adds one six-second segment.
    int playlistReads = 0;

    const PlayerState &state() const { return engine->state(); }
    void advance(std::chrono::milliseconds by) { f->time->scheduler.advance(by); }
    QList<RecordedRequest> hlsStarts() const { return f->service.requestsTo(QStringLiteral("/api/radio/hls/start")); }
    QList<RecordedRequest> keepalives() const { return f->service.requestsTo(QStringLiteral("/api/radio/hls/key-1/keepalive")); }

    // Fills the recorded start reply by replacing its @PLAYLIST@ and @KEY@ markers; the default
    // key "key-1" matches the keepalive path that keepalives() watches.
    static ScriptedReply mirrorReply(const QString &playlist, const QString &key = QStringLiteral("key-1"))
    {
        QByteArray body = testData(QStringLiteral("hls/hls_start_reply.json"));
        return ScriptedReply::json(body.replace("@PLAYLIST@", playlist.toUtf8()).replace("@KEY@", key.toUtf8()));
    }

    // Stores refresh-0 and an access-0 that expires expiresIn from virtual now, so expiry falls
    // where the scheduler's advances put it.
    void signIn(std::chrono::seconds expiresIn = 3600s)
    {
        f->storeRefreshToken(QStringLiteral("refresh-0"));
        f->registry->read(storeProvider)->setOidcTokens(QStringLiteral("access-0"),
                                                       Scheduler::current().now().addSecs(expiresIn.count()),
                                                       QStringLiteral("refresh-0"));
    }

    // The order matters: the play task waits on the open, so the test must see the open pending
    // and finish it before waiting for the task.
    void playToPlaying(const QString &address)
    {
        auto probe = startTask(engine->play(station(address)));
        QTRY_VERIFY(player->isOpenPending());
        player->finishOpen();
        QVERIFY(waitFor(probe));
        QCOMPARE(state().status, PlayStatus::playing);
    }

    // Matches a whole logged line exactly, not a part of one.
    bool logged(const QString &line) const { return SessionFixture::logged().contains(line); }

    // Time moves in the stall watch's steps, each answered, as a running mirror would.
    void advanceWithAGrowingPlaylist(int ticks)
    {
        // Each tick is one 8 s step of the stall watch followed by a wait until the new read is
        // reflected in the duration.
        for (int tick = 0; tick < ticks; ++tick) {
            // The count is taken before the step so the expected length follows from it: with one
            // read so far, the next read makes segments 41…46, 6 × (4 + 1 + 1) = 36 s.
            const int reads = playlistReads;
            advance(8s);
            // Read and taken in: the window grew by a segment.
            QTRY_COMPARE(state().duration, std::optional<std::chrono::milliseconds>(std::chrono::seconds(6 * (4 + reads + 1))));
        }
    }

private Q_SLOTS:
    // Each test gets a fresh fixture and fresh routes; the reply and playlist routes go through
    // lambdas on this, so a test that reassigns hlsStartReply or playlistReply after init changes
    // what the service answers.
    void init()
    {
        f = std::make_unique<SessionFixture>();
        // By default the start reply names the playlist by its absolute address on the same
        // scripted service.
        hlsStartReply = mirrorReply(f->service.url(QStringLiteral("/hls/key-1/index.m3u8")).toString());
        playlistReply.reset();
        playlistReads = 0;
        // Every other HLS POST, such as a keepalive, is answered 204 with no body.
        f->service.route("POST", QStringLiteral("/api/radio/hls/*"), ScriptedReply{.status = 204});
        f->service.route("POST", QStringLiteral("/api/radio/hls/start"), [this](const RecordedRequest &) { return hlsStartReply; });
        f->service.route("GET", QStringLiteral("/hls/key-1/index.m3u8"), [this](const RecordedRequest &) {
            if (playlistReply)
                return *playlistReply;
            // Segments 41 … 44 + reads, six seconds each.
            QByteArray body = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:41\n";
            // Pre-increment: the first read already counts, so its newest segment is 45.
            const int newest = 44 + ++playlistReads;
            for (int n = 41; n <= newest; ++n)
                body += "#EXTINF:6.0,\nseg" + QByteArray::number(n) + ".ts\n";
            return ScriptedReply::text(body);
        });
        // Station POSTs are answered with a default reply so they neither fail nor hang.
        f->service.route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        engine = f->registry->read(audioPlayerProvider);
        player = f->fake.audioPlayers.last();
    }
    // Engine first, then the fixture that owns the registry and fakes it was made from.
    void cleanup()
    {
        engine.reset();
        f.reset();
    }

    // Rows cover case-insensitive schemes and playlist suffixes, a query after ".m3u8", a speaker
    // scheme, and a "scheme" starting with a digit, which is left untouched.
    void addressHelpers_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("hls");
        QTest::addColumn<QString>("withoutScheme");
        QTest::addColumn<bool>("secure");
        QTest::addRow("plain mp3") << "http://radio.example/live.mp3" << false << "radio.example/live.mp3" << false;
        QTest::addRow("secure, capital scheme") << "HTTPS://radio.example/a" << false << "radio.example/a" << true;
        QTest::addRow("playlist in capitals") << "http://h/LIVE.M3U8?x=1" << true << "h/LIVE.M3U8?x=1" << false;
        QTest::addRow("speaker scheme") << "x-rincon-mp3radio://h/a.m3u8" << true << "h/a.m3u8" << false;
        QTest::addRow("no scheme") << "h/a" << false << "h/a" << false;
        QTest::addRow("not a scheme (digit first)") << "1x://h" << false << "1x://h" << false;
    }
    void addressHelpers()
    {
        QFETCH(QString, address);
        QFETCH(bool, hls);
        QFETCH(QString, withoutScheme);
        QFETCH(bool, secure);
        QCOMPARE(isHlsUrl(address), hls);
        QCOMPARE(schemeless(address), withoutScheme);
        QCOMPARE(isSecureAddress(address), secure);
    }

    void aSignedOutListenerPlaysEveryStationDirectly_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addRow("plain http") << plainStation;
        QTest::addRow("https") << secureStation;
    }
    // Signed out, neither address asks for a mirror; the station is opened as is and cannot be
    // seeked.
    void aSignedOutListenerPlaysEveryStationDirectly()
    {
        QFETCH(QString, address);
        playToPlaying(address);
        QCOMPARE(player->openedUrls, QList<QUrl>{QUrl(address)});
        QVERIFY(hlsStarts().isEmpty());
        QVERIFY(!state().liveSeekable);
    }

    // An empty row keeps the absolute default reply; the relative row must resolve against the
    // service to the same address.
    void aSignedInListenerPlaysTheMirror_data()
    {
        QTest::addColumn<QString>("answeredPlaylist");
        QTest::addRow("absolute") << QString();
        QTest::addRow("relative to the service") << QStringLiteral("/hls/key-1/index.m3u8");
    }
    void aSignedInListenerPlaysTheMirror()
    {
        QFETCH(QString, answeredPlaylist);
        if (!answeredPlaylist.isEmpty())
            hlsStartReply = mirrorReply(answeredPlaylist);
        signIn();
        playToPlaying(plainStation);
        QCOMPARE(hlsStarts().size(), 1);
        const RecordedRequest start = hlsStarts().first();
        // The start request carries the current access token and a JSON body holding only the
        // station address.
        QCOMPARE(start.header("Authorization"), QByteArray("Bearer access-0"));
        QVERIFY(start.header("Content-Type").startsWith("application/json"));
        QCOMPARE(QJsonDocument::fromJson(start.body).object(), (QJsonObject{{QStringLiteral("url"), plainStation}}));
        QCOMPARE(player->openedUrls, QList<QUrl>{f->service.url(QStringLiteral("/hls/key-1/index.m3u8"))});
        QVERIFY(state().liveSeekable);
    }

    // The expected error is the tail of the fallback log line; an empty one, as for the dropped
    // connection, matches any tail.
    void aFailedMirrorFallsBackByAddressAndOutput_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<ScriptedReply>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("opened"); // "relay", "station"
        const ScriptedReply refused = ScriptedReply::json(R"({"error":"busy"})", 503);
        QTest::addRow("secure, refused: directly")
            << secureStation << refused << QStringLiteral("Exception: HTTP 503: {\"error\":\"busy\"}") << "station";
        QTest::addRow("plain, refused: relay")
            << plainStation << refused << QStringLiteral("Exception: HTTP 503: {\"error\":\"busy\"}") << "relay";
        QTest::addRow("plain, reply without a key: relay")
            << plainStation << ScriptedReply::json(R"({"playlistUrl":"/hls/x/index.m3u8"})")
            << QStringLiteral("FormatException: HLS start reply without playlistUrl or stationKey") << "relay";
        QTest::addRow("plain, connection dropped: relay")
            << plainStation << ScriptedReply{.dropConnection = true} << QString() << "relay";
    }
    void aFailedMirrorFallsBackByAddressAndOutput()
    {
        QFETCH(QString, address);
        QFETCH(ScriptedReply, answer);
        QFETCH(QString, error);
        QFETCH(QString, opened);
        hlsStartReply = answer;
        signIn();
        playToPlaying(address);
        // The relay address carries the percent-encoded station address and the access token as
        // its session parameter.
        const QUrl expected = opened == u"station"
            ? QUrl(address)
            : f->service.url(QStringLiteral("/api/radio/relay?url=") + QString::fromLatin1(QUrl::toPercentEncoding(address))
                             + QStringLiteral("&session=access-0"));
        QCOMPARE(player->openedUrls, QList<QUrl>{expected});
        QVERIFY(!state().liveSeekable);
        QVERIFY(!state().errorNotice);
        const QString prefix = QStringLiteral("HLS start failed for Jazz FM, falling back: ");
        // On failure, all logged lines are printed to show what was logged instead.
        QVERIFY2(std::any_of(SessionFixture::logged().cbegin(), SessionFixture::logged().cend(),
                             [&](const QString &line) { return line.startsWith(prefix) && line.endsWith(error); }),
                 qPrintable(SessionFixture::logged().join(u'\n')));
        // The mirror was not had: nothing is kept alive.
        advance(5min);
        // Neither the key-less reply's "x" path nor key-1 may get keepalives after a fallback,
        // even five virtual minutes later.
        QVERIFY(f->service.requestsTo(QStringLiteral("/api/radio/hls/x/keepalive")).isEmpty());
        QVERIFY(keepalives().isEmpty());
    }

    // On a speaker output, a plain station with a refused mirror is not relayed: playback stops
    // with a notice and the local player opens nothing.
    void onASpeakerAPlainStationWithoutMirrorCannotBeCast()
    {
        hlsStartReply = ScriptedReply::json(R"({"error":"busy"})", 503);
        signIn();
        f->registry->read(sonosProvider)->selectTarget(OutputTarget::sonos(QStringLiteral("127.0.0.1"), QStringLiteral("Kitchen"),
                                                                            &quor::Quor::forAddress(QStringLiteral("127.0.0.1"))));
        awaitTask(engine->play(station(plainStation)));
        QCOMPARE(state().status, PlayStatus::stopped);
        QCOMPARE(state().errorNotice, QStringLiteral("Can't cast \"Jazz FM\" to the speaker right now \u2014 try again, or play it on this device."));
        QVERIFY(player->openedUrls.isEmpty());
    }

    // Rows bracket the 60 s margin: only a token with less than 60 s left is renewed, to access-1,
    // before the start request.
    void aTokenCloseToItsExpiryIsRenewedFirst_data()
    {
        QTest::addColumn<int>("expiresInSec");
        QTest::addColumn<QByteArray>("sent");
        QTest::addRow("59 s: renewed") << 59 << QByteArray("Bearer access-1");
        QTest::addRow("60 s: used") << 60 << QByteArray("Bearer access-0");
        QTest::addRow("61 s: used") << 61 << QByteArray("Bearer access-0");
    }
    void aTokenCloseToItsExpiryIsRenewedFirst()
    {
        QFETCH(int, expiresInSec);
        QFETCH(QByteArray, sent);
        signIn(std::chrono::seconds(expiresInSec));
        auto probe = startTask(engine->play(station(plainStation)));
        QTRY_COMPARE(hlsStarts().size(), 1);
        QCOMPARE(hlsStarts().first().header("Authorization"), sent);
        // One token request exactly when the token was renewed, none otherwise.
        QCOMPARE(f->tokenRequests().size(), sent.endsWith("access-1") ? 1 : 0);
        QTRY_VERIFY(player->isOpenPending());
        player->finishOpen();
        QVERIFY(waitFor(probe));
    }

    // Seven 8 s ticks plus 3 s is 59 s after the open with no keepalive; the next second brings
    // the first. Another 60 s brings the second, and none follow a stop.
    void theMirrorIsKeptAliveEveryMinuteUntilStop()
    {
        signIn();
        playToPlaying(plainStation);
        // The first read gives segments 41…45: five of six seconds.
        QTRY_COMPARE(state().duration, std::optional<std::chrono::milliseconds>(30s));
        advanceWithAGrowingPlaylist(7);
        advance(3s);
        // Lets any keepalive already due be sent before asserting there is none.
        QCoreApplication::processEvents();
        QCOMPARE(keepalives().size(), 0);
        advance(1s);
        QTRY_COMPARE(keepalives().size(), 1);
        QCOMPARE(keepalives().first().header("Authorization"), QByteArray("Bearer access-0"));
        advanceWithAGrowingPlaylist(7);
        advance(4s);
        QTRY_COMPARE(keepalives().size(), 2);
        // Keepalives do not ask for a new mirror.
        QCOMPARE(hlsStarts().size(), 1);
        awaitTask(engine->stop());
        advance(5min);
        QCoreApplication::processEvents();
        QCOMPARE(keepalives().size(), 2);
    }

    void aMirrorWhosePlaylistVanishesIsRecovered()
    {
        signIn();
        playToPlaying(plainStation);
        // Read once right after the open; then the stall watch looks every 8 s.
        QTRY_COMPARE(f->service.requestsTo(QStringLiteral("/hls/key-1/index.m3u8")).size(), 1);
        // From here every look at the playlist gets a 404.
        playlistReply = ScriptedReply::text("gone", 404);
        // Two looks in a row find no playlist (a look still in flight at the next tick
        // lets that tick pass, so it may take a third).
        for (int tick = 0; tick < 3 && state().status == PlayStatus::playing; ++tick) {
            const auto reads = f->service.requestsTo(QStringLiteral("/hls/key-1/index.m3u8")).size();
            advance(8s);
            QTRY_VERIFY(f->service.requestsTo(QStringLiteral("/hls/key-1/index.m3u8")).size() > reads);
            QTest::qWait(50);
        }
        // Recovery is shown as loading, not as an error.
        QTRY_COMPARE(state().status, PlayStatus::loading);
        QVERIFY(logged(QStringLiteral("HLS playlist gone; recovering Jazz FM")));
        // The first recovery step starts the station again, with a new mirror request.
        advance(2s);
        QTRY_COMPARE(hlsStarts().size(), 2);
    }

    // The token lasts 5000 s: still valid at the 50-minute reopen, so that reopen keeps access-0.
    void theRelayIsReopenedWithAFreshTokenEveryFiftyMinutes()
    {
        hlsStartReply = ScriptedReply::json(R"({"error":"busy"})", 503);
        signIn(5000s);
        playToPlaying(plainStation);
        QCOMPARE(player->openedUrls.size(), 1);
        // One millisecond short of fifty minutes, nothing is reopened yet.
        advance(50min - 1ms);
        QCOMPARE(player->openedUrls.size(), 1);
        advance(1ms);
        QTRY_COMPARE(player->openedUrls.size(), 2);
        QCOMPARE(QUrlQuery(player->openedUrls.last()).queryItemValue(QStringLiteral("session"), QUrl::FullyDecoded), QStringLiteral("access-0"));
        // The reopen is a fresh open, so the fake must finish it before playing is reported again.
        player->finishOpen();
        QTRY_COMPARE(state().status, PlayStatus::playing);
        // At 100 minutes the token is past its expiry: renewed before it goes into the address.
        advance(50min);
        QTRY_COMPARE(player->openedUrls.size(), 3);
        QCOMPARE(QUrlQuery(player->openedUrls.last()).queryItemValue(QStringLiteral("session"), QUrl::FullyDecoded), QStringLiteral("access-1"));
        // The renewed relay address still points at the same station.
        QCOMPARE(QUrlQuery(player->openedUrls.last()).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded), plainStation);
    }

    // The token expires at 3030 s, 30 s after the 50-minute reopen, so that reopen must renew it
    // first; the pause lands while the renewal is underway.
    void aPauseWhileTheRelaysTokenIsRenewedHolds()
    {
        hlsStartReply = ScriptedReply::json(R"({"error":"busy"})", 503);
        // Close to its expiry at the fifty minutes: the reconnect renews it first.
        signIn(3030s);
        playToPlaying(plainStation);
        advance(50min);
        awaitTask(engine->pause());
        // Reports the player as ready but not playing, as a paused player would.
        player->emitStatus(AudioPlayer::ProcessingState::Ready, false);
        QCOMPARE(state().status, PlayStatus::paused);
        // Cleared so that only calls made after the pause are checked.
        player->calls.clear();
        QTRY_COMPARE(f->registry->read(storeProvider)->state().accessToken, std::optional<QString>(QStringLiteral("access-1")));
        // Waits for the renewal and any request it set off to finish before checking that nothing
        // was reopened or played.
        QTRY_COMPARE(f->fake.http->requestsUnderway(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(player->openedUrls.size(), 1);
        QVERIFY(!player->calls.contains(QStringLiteral("play")));
        QCOMPARE(state().status, PlayStatus::paused);
    }

    // Paused at 49:50; reaching 50 minutes while paused reopens nothing, and resuming goes on with
    // the open stream.
    void whileNotPlayingTheRelayLooksAgainEveryMinute()
    {
        hlsStartReply = ScriptedReply::json(R"({"error":"busy"})", 503);
        signIn();
        playToPlaying(plainStation);
        advance(50min - 10s);
        awaitTask(engine->pause());
        advance(10s);
        QCOMPARE(player->openedUrls.size(), 1);
        // A short pause: resume goes on with the open stream.
        awaitTask(engine->resume());
        QCOMPARE(player->openedUrls.size(), 1);
        // After the resume the relay looks again one minute later, not at the fifty-minute mark.
        advance(60s - 1ms);
        QCOMPARE(player->openedUrls.size(), 1);
        advance(1ms);
        QTRY_COMPARE(player->openedUrls.size(), 2);
        // After a stop, two hours pass with no reopen.
        awaitTask(engine->stop());
        advance(2h);
        QCOMPARE(player->openedUrls.size(), 2);
    }
};

// Runs the tests with a plain core application, without a GUI.
QTEST_GUILESS_MAIN(LiveTransportTest)
#include "live_transport_test.moc"
