// Choosing a speaker to the speaker being told to play: from selectTarget() while a station
// plays here through the service's mirror (already running, its playlist long enough) to the
// speaker simulator receiving SetAVTransportURI. Real time; the service is a scripted
// loopback server, the speaker a simulator on loopback, the local player the tests' fake.
//
// usage: speaker_cast_bench [SAMPLES (20)]

#include "playback_bench_support.h"
#include "marlowen/providers/providers.h"
#include "providers/audio_provider.h"
#include "providers/sonos_provider.h"
#include "quor/src/core/quor.h"

#include "await_task.h"
#include "quor/sim_support.h"
#include "session_fixture.h"
#include "test_data.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>

using namespace halcyra;
using namespace halcyra::test;
using namespace halcyra::bench;


int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;

    SessionFixture f;
    // From here on the fixture runs on real time, so the timings are wall-clock.
    f.time.reset(); // real time from here on
    // Enables halcyra debug logging and silences quor info, so the log printed on a timeout shows
    // the app's side.
    QLoggingCategory::setFilterRules(QStringLiteral("halcyra.*.debug=true\nquor.*.info=false"));
    const QString speakerAddress = QStringLiteral("127.0.64.31");
    // The speaker simulator listens on its own loopback address; without it there is nothing to
    // measure.
    auto sim = startSpeaker(speakerAddress, QStringLiteral("RINCON_000E58BENCH1400"), QStringLiteral("Bench"));
    if (!sim)
        return 1;
    QByteArray reply = testData(QStringLiteral("hls/hls_start_reply.json"));
    // Fills the start reply's placeholders with the fixture's playlist address and key, so the
    // mirror appears already running at that address.
    reply.replace("@PLAYLIST@", f.service.url(QStringLiteral("/hls/key-1/index.m3u8")).toString().toUtf8()).replace("@KEY@", "key-1");
    f.service.route("POST", QStringLiteral("/api/radio/hls/*"), ScriptedReply{.status = 204});
    f.service.route("POST", QStringLiteral("/api/radio/hls/start"), ScriptedReply::json(reply));
    f.service.route("POST", QStringLiteral("/api/radio/station/*"), ScriptedReply{});
    QByteArray playlist = testData(QStringLiteral("hls/mirror_live.m3u8"));
    f.service.route("GET", QStringLiteral("/hls/key-1/index.m3u8"), ScriptedReply::text(playlist));

    // Stores tokens that expire an hour ahead, so the listener counts as signed in and no token
    // refresh happens during the samples.
    f.storeRefreshToken(QStringLiteral("refresh-0"));
    f.registry->read(storeProvider)->setOidcTokens(QStringLiteral("access-0"), Scheduler::current().now().addSecs(3600),
                                                  QStringLiteral("refresh-0"));
    auto engine = f.registry->read(audioPlayerProvider);
    auto output = f.registry->read(sonosProvider);
    // The fake player made when the engine was read; it opens streams at once, so local playback
    // never waits.
    FakeAudioPlayer *player = f.fake.audioPlayers.last();
    player->setOpensImmediately(true);
    RadioStation station;
    station.stationuuid = QStringLiteral("bench");
    station.name = QStringLiteral("Bench FM");
    station.url = QStringLiteral("http://127.0.0.1:9/bench.mp3");
    // The station must already be playing here before any speaker is chosen.
    awaitTask(engine->play(station));
    const OutputTarget speaker = OutputTarget::sonos(speakerAddress, QStringLiteral("Bench"), &quor::Quor::forAddress(speakerAddress));

    QList<double> times;
    for (int i = 0; i < samples; ++i) {
        // Clears the simulator's requests, so the wait below sees only this sample's
        // SetAVTransportURI.
        sim->clearRequests();
        QElapsedTimer clock;
        clock.start();
        output->selectTarget(speaker);
        // Times from selectTarget to the first SetAVTransportURI; on timeout, prints the captured
        // log and fails.
        if (!spinUntil([&] { return !sim->requestsFor(QStringLiteral("SetAVTransportURI")).isEmpty(); }, 10000)) {
            std::fprintf(stderr, "the speaker was not told to play within 10 s:\n%s\n",
                         qPrintable(SessionFixture::logged().join(u'\n')));
            return 1;
        }
        // nsecsElapsed divided by 1e6 gives milliseconds.
        times.append(clock.nsecsElapsed() / 1e6);
        spinUntil([&] { return engine->state().status == PlayStatus::playing; }, 10000);
        // Back to this computer for the next sample.
        const auto opened = player->openedUrls.size();
        output->selectTarget(OutputTarget::local());
        spinUntil([&] { return player->openedUrls.size() > opened; }, 10000);
        // Reports the local player as ready and playing, so the next sample starts from local
        // playback.
        player->emitStatus(AudioPlayer::ProcessingState::Ready, true);
    }
    // Sorting makes first() and last() the minimum and maximum; median sorts its own copy.
    std::sort(times.begin(), times.end());
    std::printf("select speaker -> SetAVTransportURI: median %.1f ms, min %.1f ms, max %.1f ms over %d samples\n",
                median(times), times.first(), times.last(), int(times.size()));
    return 0;
}
