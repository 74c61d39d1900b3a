// The engine playing live radio on a generic UPnP renderer: what it is given by what it can
// play, the renderer's side of pause, resume, volume and stop, and the watch that brings
// playback back to this computer when another controller takes the renderer or it goes away.
// On virtual time, against a scripted renderer and a scripted service on loopback.
#include "marlowen/providers/providers.h"
#include "providers/audio_provider.h"
#include "providers/renderer_cast.h"
#include "providers/sonos_provider.h"
#include "quor/src/core/quor_settings.h"
#include "quor/src/renderers/media_renderer.h"

#include "await_task.h"
#include "session_fixture.h"
#include "test_data.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
// The renderer listens on its own loopback address, apart from the service.
const QHostAddress rendererAddress(QStringLiteral("127.0.72.9"));
// The station's own stream address; the tests only compare it with what the renderer receives.
const QString plainStation = QStringLiteral("http://127.0.0.1:9/jazz.mp3");
// SOAP control paths the scripted renderer answers; the recorded actions show the engine posts to
// them.
const QString transportPath = QStringLiteral("/upnp/control/rendertransport1");
const QString connectionPath = QStringLiteral("/upnp/control/renderconnmgr1");
const QString controlPath = QStringLiteral("/upnp/control/rendercontrol1");

RadioStation station(const QString &uuid = QStringLiteral("uuid-1"))
{
    RadioStation s;
    s.stationuuid = uuid;
    s.name = QStringLiteral("Jazz FM");
    s.url = plainStation;
    s.codec = QStringLiteral("MP3");
    return s;
}

// Wraps the arguments in `<u:ActionResponse>`; `soapAnswer("Play", type)` gives an envelope whose
// body is `<u:PlayResponse xmlns:u="type"></u:PlayResponse>`.
QByteArray soapAnswer(const QByteArray &action, const QByteArray &serviceType, const QByteArray &arguments = {})
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:" + action
        + "Response xmlns:u=\"" + serviceType + "\">" + arguments + "</u:" + action + "Response></s:Body></s:Envelope>";
}

// Escapes the address before it is embedded in the TrackURI element of a position answer.
QString xmlText(const QString &text)
{
    return text.toHtmlEscaped();
}

QString argument(const QByteArray &body, const QString &name)
{
    // Takes the first element with that name and only text without tags inside; a missing element
    // gives an empty string.
    const QRegularExpression element(u'<' + name + QStringLiteral(">([^<]*)</") + name + u'>');
    QString text = element.match(QString::fromUtf8(body)).captured(1);
    // `&amp;` is replaced last, so `&amp;lt;` becomes the literal `&lt;` rather than `<`; this
    // yields the escaped DIDL of CurrentURIMetaData as plain text.
    return text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// A renderer that answers like gmediarender: its description, the protocol list it is given,
// and a transport that remembers its address and state.
class ScriptedRenderer {
public:
    explicit ScriptedRenderer(const QString &protocolList)
    {
        server = std::make_unique<TestHttpServer>();
        // If the address cannot be bound no routes are added, `listening()` is false and
        // `startRenderer` reports failure.
        if (!server->listen(rendererAddress))
            return;
        // GetProtocolInfo is answered with the protocol list file named by the test.
        server->route("POST", connectionPath, ScriptedReply::text(testData(protocolList)));
        server->route("POST", transportPath, [this](const RecordedRequest &request) { return transport(request); });
        server->route("POST", controlPath, [this](const RecordedRequest &request) {
            const QByteArray action = actionOf(request);
            if (action == "SetVolume")
                volume = argument(request.body, QStringLiteral("DesiredVolume")).toInt();
            return ScriptedReply::text(soapAnswer(action, "urn:schemas-upnp-org:service:RenderingControl:1"));
        });
    }

    // A port of 0 means the server is not listening, including after `vanish`.
    bool listening() const { return server && server->port() != 0; }
    OutputTarget target() const
    {
        // The parsed description is given this server's address as its location.
        const QUrl location = server->url(QStringLiteral("/upnp/description.xml"));
        auto renderer = std::make_shared<quor::MediaRenderer>(
            quor::parseRendererDescription(testData(QStringLiteral("upnp/gmediarender-description.xml")), location));
        return OutputTarget::upnpRenderer(std::move(renderer));
    }
    // Action names in the order the requests arrived, across all control paths.
    QStringList actions() const
    {
        QStringList names;
        for (const RecordedRequest &request : server->requests())
            names.append(QString::fromLatin1(actionOf(request)));
        return names;
    }
    qsizetype count(const QString &action) const { return actions().count(action); }
    // Scans from the newest request and returns the body of the latest matching action, or an
    // empty array if there is none.
    QByteArray lastBody(const QByteArray &action) const
    {
        for (auto it = server->requests().crbegin(); it != server->requests().crend(); ++it)
            if (actionOf(*it) == action)
                return it->body;
        return {};
    }
    // The renderer's process ends: its port refuses every connection.
    void vanish() { server.reset(); }

    QString uri;
    // UPnP transport state, changed by the transport actions below.
    QString state = QStringLiteral("NO_MEDIA_PRESENT");
    // Stays -1 until a SetVolume arrives.
    int volume = -1;
    // Delays only the answer to SetAVTransportURI; the address and state are taken as soon as the
    // request arrives.
    std::chrono::milliseconds setUriDelay{0};
    QByteArray refusedAction; // answered with a UPnP fault
    std::unique_ptr<TestHttpServer> server;

private:
    static QByteArray actionOf(const RecordedRequest &request)
    {
        // A header such as `"urn:...:AVTransport:1#Play"` splits at '#' into `Play"`, and chopping
        // the trailing quote leaves `Play`.
        return request.header("SOAPACTION").split('#').last().chopped(1);
    }
    ScriptedReply transport(const RecordedRequest &request)
    {
        const QByteArray action = actionOf(request);
        const QByteArray type = "urn:schemas-upnp-org:service:AVTransport:1";
        // The refused action gets a SOAP fault with status 500 and changes neither the address nor
        // the state.
        if (action == refusedAction)
            return ScriptedReply::text(
                "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
                "<faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>714</errorCode>"
                "<errorDescription>Illegal MIME-type</errorDescription></UPnPError></detail></s:Fault></s:Body></s:Envelope>",
                500);
        if (action == "SetAVTransportURI") {
            uri = argument(request.body, QStringLiteral("CurrentURI"));
            // The address is taken before the delayed answer goes out, so a test can act while the
            // cast is still on its way.
            state = QStringLiteral("STOPPED");
            ScriptedReply reply = ScriptedReply::text(soapAnswer(action, type));
            reply.delay = setUriDelay;
            return reply;
        }
        if (action == "Play")
            state = QStringLiteral("PLAYING");
        else if (action == "Pause")
            state = QStringLiteral("PAUSED_PLAYBACK");
        else if (action == "Stop")
            state = QStringLiteral("STOPPED");
        else if (action == "GetPositionInfo")
            return ScriptedReply::text(soapAnswer(action, type,
                                                  "<Track>1</Track><TrackDuration>0:00:00</TrackDuration><RelTime>0:00:07</RelTime>"
                                                  "<TrackURI>" + xmlText(uri).toUtf8() + "</TrackURI>"));
        return ScriptedReply::text(soapAnswer(action, type));
    }
};

const QString gmediarenderList = QStringLiteral("upnp/gmediarender-protocol-info.xml"); // no HLS
const QString rygelList = QStringLiteral("upnp/rygel-playbin-protocol-info.xml");       // lists audio/x-mpegurl
} // namespace

class RendererCastEngineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> f;
    std::unique_ptr<ScriptedRenderer> renderer;
    std::shared_ptr<AudioNotifier> engine;
    QPointer<FakeAudioPlayer> player;
    int hlsStartStatus = 200;

    // The engine's state, which drives what the now-playing screen shows.
    const PlayerState &state() const { return engine->state(); }
    void advance(std::chrono::milliseconds by) { f->time->scheduler.advance(by); }
    QUrl mirrorPlaylist() const { return f->service.url(QStringLiteral("/hls/key-1/index.m3u8")); }
    // The output the sonos provider currently plays on, either this computer or a renderer.
    OutputTarget activeTarget() const { return f->registry->read(sonosProvider)->state().activeTarget; }

    void signIn()
    {
        f->storeRefreshToken(QStringLiteral("refresh-0"));
        // Access token valid for an hour on the virtual clock, together with the stored refresh
        // token.
        f->registry->read(storeProvider)->setOidcTokens(QStringLiteral("access-0"), Scheduler::current().now().addSecs(3600),
                                                       QStringLiteral("refresh-0"));
    }
    bool startRenderer(const QString &protocolList)
    {
        renderer = std::make_unique<ScriptedRenderer>(protocolList);
        if (!renderer->listening())
            return false;
        // Makes the renderer the active output before anything is played.
        f->registry->read(sonosProvider)->selectTarget(renderer->target());
        return true;
    }
    // Signed in, a renderer without HLS: the relay plays there.
    void castTheRelay()
    {
        signIn();
        QVERIFY(startRenderer(gmediarenderList));
        awaitTask(engine->play(station()));
        QCOMPARE(state().status, PlayStatus::playing);
        QCOMPARE(renderer->state, QStringLiteral("PLAYING"));
    }
    // Lets the watch look once and its answer arrive.
    void watchOnce()
    {
        // A renderer that has vanished has no server, so the count starts at 0 and no answer is
        // waited for.
        const auto looks = renderer->server ? renderer->count(QStringLiteral("GetPositionInfo")) : 0;
        // One watch interval of virtual time makes the engine look at the renderer once.
        advance(rendererWatchInterval);
        if (renderer->server)
            QTRY_COMPARE(renderer->count(QStringLiteral("GetPositionInfo")), looks + 1);
        // The renderer's commands go through the fixture's client, so no requests underway means
        // the look's answer or failure has been handled.
        QTRY_COMPARE(f->fake.http->requestsUnderway(), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Turns off the renderer library's info logs during the run.
        QLoggingCategory::setFilterRules(QStringLiteral("quor.*.info=false"));
    }

    void init()
    {
        f = std::make_unique<SessionFixture>();
        hlsStartStatus = 200;
        // Other HLS control posts get 204; the start route below answers for start itself.
        f->service.route("POST", QStringLiteral("/api/radio/hls/*"), ScriptedReply{.status = 204});
        f->service.route("POST", QStringLiteral("/api/radio/hls/start"), [this](const RecordedRequest &) {
            if (hlsStartStatus != 200)
                return ScriptedReply::json("{}", hlsStartStatus);
            QByteArray body = testData(QStringLiteral("hls/hls_start_reply.json"));
            // The start answer comes from test data with its placeholders filled by the mirror
            // playlist address and key-1; any other status fails the start.
            return ScriptedReply::json(body.replace("@PLAYLIST@", mirrorPlaylist().toString().toUtf8()).replace("@KEY@", "key-1"));
        });
        f->service.route("GET", QStringLiteral("/hls/key-1/index.m3u8"),
                         ScriptedReply::text("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6.0,\nseg1.ts\n"));
        // Station click posts get an empty answer.
        f->service.route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
        engine = f->registry->read(audioPlayerProvider);
        // The fake audio player created for this engine, used to see whether this computer opened
        // anything.
        player = f->fake.audioPlayers.last();
        // The renderer's commands are counted too, so the test knows when their answers are in.
        quor::QuorSettings::setHttpClient(std::shared_ptr<HttpClient>(f->fake.http, [](HttpClient *) { }));
    }
    void cleanup()
    {
        // Requests on their way (the click, a last look) end before the client goes.
        QVERIFY(QTest::qWaitFor([this] { return f->fake.http->requestsUnderway() == 0; }, 5000));
        // The engine goes first, then the renderer library's client is cleared before the fixture
        // that owns it is destroyed.
        engine.reset();
        quor::QuorSettings::setHttpClient(nullptr);
        f.reset();
        renderer.reset();
    }

    void theRendererGetsWhatItCanPlay_data()
    {
        QTest::addColumn<QString>("protocolList");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("hlsStartStatus");
        QTest::addColumn<QString>("given"); // mirror, relay or station
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<bool>("rewindNotice"); // the renderer is why there is no rewind
        // The mirror is chosen only when the renderer lists HLS, someone is signed in and the
        // mirror starts; otherwise signed-in playback falls back to the relay, and without sign-in
        // the station's own address is sent.
        QTest::addRow("takes HLS, signed in: the mirror") << rygelList << true << 200 << u"mirror"_qs << u"audio/x-mpegurl"_qs << false;
        QTest::addRow("no HLS, signed in: the relay") << gmediarenderList << true << 200 << u"relay"_qs << u"audio/mpeg"_qs << true;
        QTest::addRow("takes HLS, the mirror fails to start: the relay")
            << rygelList << true << 500 << u"relay"_qs << u"audio/mpeg"_qs << false;
        QTest::addRow("not signed in: the station itself") << rygelList << false << 200 << u"station"_qs << u"audio/mpeg"_qs << false;
        QTest::addRow("not signed in, no HLS: the station itself")
            << gmediarenderList << false << 200 << u"station"_qs << u"audio/mpeg"_qs << true;
    }
    void theRendererGetsWhatItCanPlay()
    {
        QFETCH(QString, protocolList);
        QFETCH(bool, signedIn);
        QFETCH(int, hlsStartStatus);
        QFETCH(QString, given);
        QFETCH(QString, contentType);
        QFETCH(bool, rewindNotice);
        this->hlsStartStatus = hlsStartStatus;
        if (signedIn)
            signIn();
        QVERIFY(startRenderer(protocolList));
        awaitTask(engine->play(station()));

        QCOMPARE(state().status, PlayStatus::playing);
        // The cast asks what the renderer can play, sets the address, plays and then sets the
        // volume, in that order.
        QCOMPARE(renderer->actions().mid(0, 4), (QStringList{u"GetProtocolInfo"_qs, u"SetAVTransportURI"_qs, u"Play"_qs, u"SetVolume"_qs}));
        QCOMPARE(renderer->state, QStringLiteral("PLAYING"));
        QCOMPARE(renderer->volume, 33);
        const QUrl sent(renderer->uri);
        if (given == u"mirror") {
            QCOMPARE(sent, mirrorPlaylist());
        } else if (given == u"relay") {
            QCOMPARE(sent.path(), QStringLiteral("/api/radio/relay"));
            // The relay carries the station's address, decoded here, as its `url` query item.
            QCOMPARE(QUrlQuery(sent).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded), plainStation);
        } else {
            QCOMPARE(renderer->uri, plainStation);
        }
        const QString metadata = argument(renderer->lastBody("SetAVTransportURI"), QStringLiteral("CurrentURIMetaData"));
        // The metadata announces the content type in its protocolInfo and carries the station
        // name.
        QVERIFY2(metadata.contains(QStringLiteral("protocolInfo=\"http-get:*:") + contentType + u':'), qPrintable(metadata));
        QVERIFY(metadata.contains(QStringLiteral("Jazz FM")));
        // The now-playing screen says why there is no rewind, and only then.
        QCOMPARE(state().rewindNotice, rendererRewindNotice(!rewindNotice, QStringLiteral("gmediarender")));
        // The notice is present only for renderers without HLS.
        QCOMPARE(state().rewindNotice.has_value(), rewindNotice);
        QVERIFY(!state().liveSeekable);
        // Casting never opens the stream on this computer.
        QVERIFY(player->openedUrls.isEmpty());
    }

    void aRendererThatCanPlayNothingOfItGivesTheCastNotice()
    {
        QVERIFY(startRenderer(gmediarenderList));
        // A sink list offering only video/mp4 leaves nothing the station can be cast as.
        renderer->server->route("POST", connectionPath,
                                ScriptedReply::text(soapAnswer("GetProtocolInfo", "urn:schemas-upnp-org:service:ConnectionManager:1",
                                                               "<Source></Source><Sink>http-get:*:video/mp4:*</Sink>")));
        awaitTask(engine->play(station()));
        QCOMPARE(state().status, PlayStatus::stopped);
        QVERIFY(state().errorNotice);
        QVERIFY(state().errorNotice->startsWith(QStringLiteral("Can't cast \"Jazz FM\"")));
        // The cast stops before any address is sent.
        QCOMPARE(renderer->count(QStringLiteral("SetAVTransportURI")), 0);
    }

    // A renderer that refuses the address fails the play as a speaker does, with its notice.
    void aRefusedAddressGivesTheSpeakersNotice()
    {
        QVERIFY(startRenderer(gmediarenderList));
        renderer->refusedAction = "SetAVTransportURI";
        awaitTask(engine->play(station()));
        QCOMPARE(state().status, PlayStatus::stopped);
        QCOMPARE(state().errorNotice,
                 std::optional(u"Couldn't play \"Jazz FM\" \u2014 the stream may be offline or unsupported."_qs));
        QCOMPARE(renderer->count(QStringLiteral("Play")), 0);
        // After the refusal the renderer stays the active output.
        QVERIFY(activeTarget().isRenderer());
    }

    void pauseResumeVolumeAndStopGoToTheRenderer()
    {
        castTheRelay();
        awaitTask(engine->pause());
        QCOMPARE(renderer->state, QStringLiteral("PAUSED_PLAYBACK"));
        QCOMPARE(state().status, PlayStatus::paused);
        awaitTask(engine->resume());
        QCOMPARE(renderer->state, QStringLiteral("PLAYING"));
        QCOMPARE(state().status, PlayStatus::playing);
        awaitTask(engine->setVolume(0.5));
        QCOMPARE(renderer->volume, 50);
        QCOMPARE(state().volume, 0.5);
        // A second play asks the renderer what it can play no more.
        awaitTask(engine->play(station(QStringLiteral("uuid-2"))));
        // The answer to GetProtocolInfo is reused for the next play, and the volume set earlier is
        // kept.
        QCOMPARE(renderer->count(QStringLiteral("GetProtocolInfo")), 1);
        QCOMPARE(renderer->volume, 50);

        awaitTask(engine->stop());
        QCOMPARE(renderer->state, QStringLiteral("STOPPED"));
        QCOMPARE(state().status, PlayStatus::stopped);
        QVERIFY(!state().station);
        QVERIFY(!state().rewindNotice);
        // Nothing is watched after a stop.
        const auto looks = renderer->count(QStringLiteral("GetPositionInfo"));
        // Three seconds pass with no new position requests once playback has stopped.
        advance(3s);
        QTest::qWait(50);
        QCOMPARE(renderer->count(QStringLiteral("GetPositionInfo")), looks);
        QCOMPARE(activeTarget().isRenderer(), true);
    }

    // The listener acts while the renderer has taken the address but not yet answered: the
    // cast's Play must not follow.
    void aCastOnItsWayDoesNotOverrideTheListener_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<PlayStatus>("status");
        QTest::addRow("stop") << u"stop"_qs << PlayStatus::stopped;
        QTest::addRow("pause") << u"pause"_qs << PlayStatus::paused;
        QTest::addRow("select this computer") << u"local"_qs << PlayStatus::loading;
    }
    void aCastOnItsWayDoesNotOverrideTheListener()
    {
        QFETCH(QString, meanwhile);
        QFETCH(PlayStatus, status);
        QVERIFY(startRenderer(gmediarenderList));
        // Holds the answer to SetAVTransportURI for 300 ms, so the listener's action lands while
        // the cast still waits.
        renderer->setUriDelay = 300ms;
        auto playing = startTask(engine->play(station()));
        // The renderer has the address by now, but its answer is still delayed.
        QTRY_COMPARE(renderer->count(QStringLiteral("SetAVTransportURI")), 1);
        if (meanwhile == u"stop")
            awaitTask(engine->stop());
        else if (meanwhile == u"pause")
            awaitTask(engine->pause());
        else
            f->registry->read(sonosProvider)->selectTarget(OutputTarget::local());
        // The play task ends on its own, and with nothing underway no Play has followed.
        QVERIFY(waitFor(playing));
        QTRY_COMPARE(f->fake.http->requestsUnderway(), 0);
        QCOMPARE(renderer->count(QStringLiteral("Play")), 0);
        QCOMPARE(state().status, status);
        if (meanwhile == u"local") {
            // The renderer is told to stop; this computer plays the station.
            QCOMPARE(renderer->count(QStringLiteral("Stop")), 1);
            QCOMPARE(player->openedUrls.size(), 1);
            // Completes the local open started by switching to this computer.
            player->finishOpen();
        }
    }

    void anotherControllerTakingTheRendererSendsPlaybackHome()
    {
        castTheRelay();
        watchOnce();
        QCOMPARE(state().status, PlayStatus::playing);
        QVERIFY(activeTarget().isRenderer());

        // A different address from the one this engine sent, as another controller would set it.
        renderer->uri = QStringLiteral("http://127.0.72.50:8200/MediaItems/22.mp3");
        watchOnce();
        QCOMPARE(state().status, PlayStatus::stopped);
        QCOMPARE(state().errorNotice, rendererTakenNotice(QStringLiteral("gmediarender")));
        QCOMPARE(activeTarget(), OutputTarget::local());
        // The other controller's stream is left alone, and nothing starts here by itself.
        QCOMPARE(renderer->count(QStringLiteral("Stop")), 0);
        QCOMPARE(renderer->state, QStringLiteral("PLAYING"));
        QVERIFY(player->openedUrls.isEmpty());
        const auto looks = renderer->count(QStringLiteral("GetPositionInfo"));
        advance(3s);
        QTest::qWait(50);
        // Once playback has come home the renderer is not watched any more.
        QCOMPARE(renderer->count(QStringLiteral("GetPositionInfo")), looks);
    }

    void aRendererThatStopsAnsweringSendsPlaybackHome()
    {
        castTheRelay();
        renderer->vanish();
        // One failed look is not yet a renderer gone.
        for (int look = 1; look < rendererMissesUntilGone; ++look) {
            watchOnce();
            QCOMPARE(state().status, PlayStatus::playing);
            QVERIFY(activeTarget().isRenderer());
        }
        watchOnce();
        QCOMPARE(state().status, PlayStatus::stopped);
        QCOMPARE(state().errorNotice, rendererGoneNotice(QStringLiteral("gmediarender")));
        QCOMPARE(activeTarget(), OutputTarget::local());
        QVERIFY(player->openedUrls.isEmpty());
        // Playing again is on this computer.
        auto resumed = startTask(engine->resume());
        QTRY_COMPARE(player->openedUrls.size(), 1);
        // Still signed in, so this computer opens the HLS mirror playlist instead of the station's
        // own address.
        QCOMPARE(player->openedUrls.first(), mirrorPlaylist());
        player->finishOpen();
        QVERIFY(waitFor(resumed));
    }
};

QTEST_GUILESS_MAIN(RendererCastEngineTest)
#include "renderer_cast_engine_test.moc"
