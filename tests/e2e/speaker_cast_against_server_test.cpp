// Casting to a speaker against the real stand-in service: a signed-in listener's station
// goes to the speaker simulator through the service's mirror, the simulator fetches what it
// was given and decodes audio from it with ffmpeg, the live window moves it the right number
// of segments behind live, and another controller taking the speaker is noticed at resume.
// A signed-out listener's station goes to the speaker directly and decodes too. Real time.
#include "marlowen/providers/providers.h"
#include "providers/app_settings_provider.h"
#include "providers/audio_provider.h"
#include "providers/sonos_provider.h"
#include "quor/src/core/quor.h"

#include "await_task.h"
#include "fake_identity_provider.h"
#include "fake_platform.h"
#include "live_radio_support.h"
#include "quor/sim_support.h"
#include "server_process.h"
#include "sim_fetch.h"
#include "test_http.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

using namespace halcyra;
using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
constexpr const char *listenerToken = "token-speaker-listener";
// Outside every range another test scans for speakers: tests run in parallel, and a scan
// that met this speaker would list it in a household of its own.
const QString speakerAddress = QStringLiteral("127.0.68.10");
} // namespace

class SpeakerCastAgainstServerTest : public QObject {
    Q_OBJECT

    FakeIdentityProvider idp;
    ServerProcess server;
    std::unique_ptr<FakePlatform> fake;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<sim::SpeakerSim> sim;
    std::unique_ptr<sim::SimCastFetcher> fetcher;
    std::shared_ptr<AudioNotifier> engine;
    // The newest segment of the live playlist at the moment the speaker read its own.
    QHash<int, qint64> liveNewestAtRead;

    const PlayerState &state() const { return engine->state(); }

    RadioStation demoStation(const QString &name) const
    {
        RadioStation s;
        s.stationuuid = QStringLiteral("demo-") + name;
        s.name = QStringLiteral("Demo ") + name;
        s.url = server.baseUrl() + QStringLiteral("/demo/") + name;
        return s;
    }

    QStringList castUris() const
    {
        QStringList uris;
        for (const sim::SimRequest &request : sim->requestsFor(QStringLiteral("SetAVTransportURI")))
            uris.append(request.argument(QStringLiteral("CurrentURI")).value_or(QString()));
        return uris;
    }

    // Waits for the simulator to have fetched and decoded the n-th address it was given.
    bool fetched(int index)
    {
        return QTest::qWaitFor([&] { return fetcher->results().size() > index && fetcher->results().at(index).done; }, 60000);
    }

    void expectDecoded(const sim::SimCastFetcher::Result &result)
    {
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QVERIFY2(result.decodedSec >= 2.5, qPrintable(QString::number(result.decodedSec)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("quor.*.info=false"));
        idp.addToken(QString::fromLatin1(listenerToken), {QStringLiteral("sub-listener"), QStringLiteral("listener")});
        QVERIFY(idp.start());
        QVERIFY(server.start({QStringLiteral("--idp"), idp.issuer(), QStringLiteral("--data-dir"), server.dataDir(),
                              QStringLiteral("--token-checks-per-minute"), QStringLiteral("0"), QStringLiteral("--allow-loopback-fetch"),
                              QStringLiteral("--hls-segment-seconds"), QStringLiteral("1"),
                              QStringLiteral("--hls-window-seconds"), QStringLiteral("120")}));
    }
    void cleanupTestCase() { QVERIFY2(server.stop(), qPrintable(server.log().right(20000))); }

    void init()
    {
        fake = std::make_unique<FakePlatform>();
        registry = std::make_unique<Registry>(fake->platform);
        registry->overrideWith(appSettingsProvider, [this](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = server.baseUrl(),
                                                             .identityProviderUrl = idp.issuer(),
                                                             .clientId = QStringLiteral("halcyra-app")});
        });
        Registry::setInstance(registry.get());
        sim = startSpeaker(speakerAddress, QStringLiteral("RINCON_000E58E2E001400"), QStringLiteral("Living Room"));
        QVERIFY(sim);
        fetcher = std::make_unique<sim::SimCastFetcher>(3.0);
        connect(sim.get(), &sim::SpeakerSim::transportUriSet, fetcher.get(), &sim::SimCastFetcher::fetch);
        liveNewestAtRead.clear();
        engine = registry->read(audioPlayerProvider);
        registry->read(sonosProvider)->selectTarget(
            OutputTarget::sonos(speakerAddress, QStringLiteral("Living Room"), &quor::Quor::forAddress(speakerAddress)));
    }
    void cleanup()
    {
        if (engine && state().status != PlayStatus::stopped)
            awaitTask(engine->stop());
        // The station's title connection, closed with the play, ends its read at the next turn of
        // the loop; the process would otherwise end with that read still waiting.
        QCoreApplication::sendPostedEvents();
        engine.reset();
        fetcher.reset();
        sim.reset();
        Registry::setInstance(nullptr);
        registry.reset();
        fake.reset();
    }

    void aSignedInStationPlaysFromTheMirrorAndItsWindowMoves()
    {
        registry->read(storeProvider)->setOidcTokens(QString::fromLatin1(listenerToken),
                                                    Scheduler::current().now().addSecs(3600), QStringLiteral("refresh-unused"));
        awaitTask(engine->play(demoStation(QStringLiteral("lofi"))), 90s);
        QCOMPARE(state().status, PlayStatus::playing);
        QVERIFY(state().sonosDvrActive);
        QCOMPARE(castUris().size(), 1);
        static const QRegularExpression cast(QStringLiteral("^hls-radio://(http://127\\.0\\.0\\.1:\\d+)/api/radio/hls/([^/]+)/at\\?back=0$"));
        const auto match = cast.match(castUris().first());
        QVERIFY2(match.hasMatch(), qPrintable(castUris().first()));
        QCOMPARE(match.captured(1), server.baseUrl());
        const QString at = server.baseUrl() + QStringLiteral("/api/radio/hls/") + match.captured(2) + QStringLiteral("/at?back=");
        // The speaker could really play what it was given.
        QVERIFY(fetched(0));
        expectDecoded(fetcher->results().at(0));

        // At each of the speaker's later reads, where live is.
        connect(fetcher.get(), &sim::SimCastFetcher::playlistRead, this, [this, at](int index) {
            const MediaPlaylist live = MediaPlaylist::parse(TestHttp::get(QUrl(at + QStringLiteral("0"))).body);
            if (!live.isEmpty())
                liveNewestAtRead.insert(index, live.mediaSequence + live.uris.size() - 1);
        });
        // The window grows with the mirror (1 s segments) until 30 s back fit in it.
        QTRY_VERIFY_WITH_TIMEOUT(state().sonosDvrWindowSec >= 56, 120000);

        awaitTask(engine->dvrNudge(-30));
        QCOMPARE(castUris().last(), QStringLiteral("hls-radio://") + at + QStringLiteral("48"));
        QCOMPARE(state().sonosDvrBackSec, 48);
        QVERIFY(fetched(1));
        const sim::SimCastFetcher::Result back = fetcher->results().at(1);
        expectDecoded(back);
        QVERIFY(back.newestSequence && liveNewestAtRead.contains(1));
        const qint64 behind = liveNewestAtRead.value(1) - *back.newestSequence;
        QVERIFY2(behind >= 44 && behind <= 52, qPrintable(QString::number(behind)));

        awaitTask(engine->dvrNudge(30));
        QCOMPARE(castUris().last(), QStringLiteral("hls-radio://") + at + QStringLiteral("18"));
        QCOMPARE(state().sonosDvrBackSec, 18);
        QVERIFY(fetched(2));
        const sim::SimCastFetcher::Result forward = fetcher->results().at(2);
        expectDecoded(forward);
        QVERIFY(forward.newestSequence && liveNewestAtRead.contains(2));
        const qint64 nearer = liveNewestAtRead.value(2) - *forward.newestSequence;
        QVERIFY2(nearer >= 15 && nearer <= 21, qPrintable(QString::number(nearer)));

        // Another app takes the speaker while the station is paused: play casts it again.
        awaitTask(engine->pause());
        sim->takeOverTransport(QStringLiteral("x-sonos-spotify:spotify%3atrack%3a4uLU6hMCjMI75M1A2tKUQC?sid=9"));
        awaitTask(engine->resume(), 90s);
        QCOMPARE(castUris().size(), 4);
        QVERIFY(castUris().last().endsWith(QStringLiteral("/at?back=0")));
        QCOMPARE(state().status, PlayStatus::playing);
        QCOMPARE(state().sonosDvrBackSec, 18);
    }

    void aSignedOutStationGoesToTheSpeakerDirectly()
    {
        const RadioStation station = demoStation(QStringLiteral("jazz"));
        awaitTask(engine->play(station));
        QCOMPARE(state().status, PlayStatus::playing);
        QVERIFY(!state().sonosDvrActive);
        QCOMPARE(castUris(), QStringList{QStringLiteral("x-rincon-mp3radio://") + station.url.mid(int(qstrlen("http://")))});
        QVERIFY(fetched(0));
        expectDecoded(fetcher->results().at(0));
        awaitTask(engine->stop());
        QCOMPARE(sim->transport().state(), sim::SimTransport::State::Stopped);
    }
};

QTEST_GUILESS_MAIN(SpeakerCastAgainstServerTest)
#include "speaker_cast_against_server_test.moc"
