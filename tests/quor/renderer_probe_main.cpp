// Drives real renderers from inside a network namespace for the renderer namespace test and
// prints what happened as one JSON line. Never run it outside a namespace made for the purpose.
//   renderer-probe discover
//   renderer-probe cast --name "Test GMR" --serve 10.78.0.1 --media a.mp3 [--repeat 8] [--seek 0:01:00] [--await-kill]
// "cast" serves the media file itself (with byte ranges, so renderers can seek), finds the
// renderer by name, casts the file with DIDL-Lite and walks it through play, pause, resume,
// volume and stop, reading the renderer's own transport state after each step.
#include "quor/src/renderers/cast_format.h"
#include "quor/src/renderers/media_renderer.h"
#include "quor/src/renderers/renderer_didl.h"
#include "quor/src/renderers/renderer_discovery.h"

#include "core/errors.h"
#include "core/scheduler.h"
#include "platform/network_interfaces.h"

#include "renderer_probe_steps.h"
#include "test_http_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;
using namespace halcyra::test;

namespace {

// Options gathered in main and handed by value to run and then cast. An empty seekTarget sends the
// cast down the live-station path with no seek. media already holds the file's bytes repeated, and
// awaitKill ends the cast right after PLAYING.
struct Request {
    bool cast = false;
    QString name;
    QString serveAddress;
    QByteArray media;
    QString seekTarget;
    bool awaitKill = false;
};

// The four fields reported for a renderer, used both for each entry of the discover list and for
// the chosen renderer in a cast result.
QJsonObject describe(const quor::RendererDescription &renderer)
{
    return {{QStringLiteral("name"), renderer.friendlyName},
            {QStringLiteral("udn"), renderer.udn},
            {QStringLiteral("icon"), renderer.iconUrl.toString()},
            {QStringLiteral("avTransport"), renderer.avTransport.controlUrl.toString()}};
}

// Runs one discovery over the system's interfaces and reports every renderer found, plus the time
// the discovery took on the scheduler's clock.
QCoro::Task<QJsonObject> discover()
{
    const halcyra::SystemNetworkInterfaces interfaces;
    const auto started = halcyra::Scheduler::current().elapsed();
    const QList<quor::RendererDescription> renderers = co_await quor::discoverRenderers(interfaces);
    QJsonArray list;
    for (const auto &renderer : renderers)
        list.append(describe(renderer));
    co_return QJsonObject{{QStringLiteral("renderers"), list},
                          {QStringLiteral("elapsedMs"), qint64((halcyra::Scheduler::current().elapsed() - started).count())}};
}

// Expects run to have the server listening with the media route already in place. It reports what
// each step got back rather than stopping, and throws only when no renderer or no usable protocol
// is found.
QCoro::Task<QJsonObject> cast(Request request, TestHttpServer *server)
{
    const halcyra::SystemNetworkInterfaces interfaces;
    const QList<quor::RendererDescription> renderers = co_await quor::discoverRenderers(interfaces);
    // The match on the friendly name is exact, and if two renderers share a name the first in
    // discovery order is taken.
    const auto chosen = std::find_if(renderers.cbegin(), renderers.cend(),
                                     [&](const auto &renderer) { return renderer.friendlyName == request.name; });
    if (chosen == renderers.cend())
        throw halcyra::StateError(QStringLiteral("no renderer named ") + request.name);

    // From choosing the renderer to its PLAYING state.
    const auto chosenAt = halcyra::Scheduler::current().elapsed();
    quor::MediaRenderer renderer(*chosen);
    const QUrl media = server->url(QStringLiteral("/media/episode.mp3"));
    const QList<quor::ProtocolInfo> sink = co_await renderer.sinkProtocols();
    // A station goes out as the service's relay would carry it; an episode as its file.
    const bool live = request.seekTarget.isEmpty();
    std::optional<QString> protocolInfo;
    if (live) {
        // The relay offered is the probe's own media URL. An empty choice leaves protocolInfo
        // unset, and the throw below fires.
        const auto choice = quor::chooseLiveCast(sink, {.relay = media, .codec = QStringLiteral("MP3")});
        if (choice)
            protocolInfo = choice->protocolInfo;
    } else {
        protocolInfo = quor::fileProtocolInfo(sink, QStringLiteral("audio/mpeg"));
    }
    if (!protocolInfo)
        throw halcyra::StateError(QStringLiteral("the renderer takes no audio/mpeg"));
    // The title and station hold &, quotes and angle brackets, characters that DIDL-Lite, being
    // XML, has to carry escaped.
    const QString didl = quor::rendererDidl({.title = QStringLiteral("Demo & \"Tone\""),
                                             .station = QStringLiteral("Halcyra <Demo> Radio"),
                                             .url = media,
                                             .protocolInfo = *protocolInfo,
                                             .isBroadcast = live});
    QJsonObject result{{QStringLiteral("renderer"), describe(*chosen)},
                       {QStringLiteral("protocolInfo"), *protocolInfo},
                       {QStringLiteral("mediaUrl"), media.toString()}};
    // The URI is set before Play, as AVTransport requires, so Play has a track to start.
    co_await renderer.setTransportUri(media.toString(), didl);
    co_await renderer.play();
    // waitForState returns the last state seen even after 20 s without a match, so a renderer that
    // never plays is recorded here rather than thrown.
    result.insert(QStringLiteral("playing"), co_await waitForState(renderer, QStringLiteral("PLAYING")));
    // The time counts the sink query, the URI set, Play and every poll until PLAYING.
    result.insert(QStringLiteral("msToPlaying"), qint64((halcyra::Scheduler::current().elapsed() - chosenAt).count()));
    const quor::RendererPosition position = co_await renderer.positionInfo();
    result.insert(QStringLiteral("trackUri"), position.trackUri);
    // In this mode the probe reports PLAYING, waits for the test's line, polls once and returns
    // early. Pause, volume, stop and the request count are all skipped.
    if (request.awaitKill) {
        // The test kills the renderer now; the next poll must fail, not hang or pass.
        std::printf("playing\n");
        // Flushing makes "playing" reach the test through the pipe now instead of sitting in
        // stdout's buffer.
        std::fflush(stdout);
        char line[16];
        // fgets returns null at end of input, so a closed stdin becomes an error line and exit
        // code 1.
        if (!std::fgets(line, sizeof line, stdin))
            throw halcyra::StateError(QStringLiteral("the test went away"));
        try {
            // Any std::exception from the poll is recorded as its text, while an answer is
            // recorded as "(answered)".
            co_await renderer.positionInfo();
            result.insert(QStringLiteral("afterKill"), QStringLiteral("(answered)"));
        } catch (const std::exception &error) {
            result.insert(QStringLiteral("afterKill"), halcyra::errorText(error));
        }
        co_return result;
    }

    if (!request.seekTarget.isEmpty()) {
        // The seek happens only for episode casts; live casts go straight to pause.
        result.insert(QStringLiteral("positionAfterSeek"), co_await seekOnceMoving(renderer, request.seekTarget));
    }
    co_await renderer.pause();
    result.insert(QStringLiteral("paused"), co_await waitForState(renderer, QStringLiteral("PAUSED_PLAYBACK")));
    co_await renderer.play();
    result.insert(QStringLiteral("resumed"), co_await waitForState(renderer, QStringLiteral("PLAYING")));
    // The volume is read back from the renderer, not echoed from the value set.
    co_await renderer.setVolume(30);
    result.insert(QStringLiteral("volume"), co_await renderer.volume());
    co_await renderer.stop();
    result.insert(QStringLiteral("stopped"), co_await waitForState(renderer, QStringLiteral("STOPPED")));
    // Every request on the media path counts, so a HEAD and each ranged GET a renderer makes while
    // seeking each add one.
    int mediaRequests = 0;
    for (const auto &seen : server->requests())
        mediaRequests += seen.path == u"/media/episode.mp3" ? 1 : 0;
    result.insert(QStringLiteral("mediaRequests"), mediaRequests);
    co_return result;
}

// The server lives in this frame, so the pointer cast receives stays valid until cast finishes.
// Either way exactly one JSON line reaches stdout, and the exit code is set before the loop is
// told to quit.
QCoro::Task<> run(Request request, int *exitCode)
{
    TestHttpServer server;
    try {
        QJsonObject result;
        if (request.cast) {
            // Listening fails when the address belongs to no interface in the namespace, and that
            // failure is reported as an error line.
            if (!server.listen(QHostAddress(request.serveAddress)))
                throw halcyra::SocketError(QStringLiteral("cannot serve on ") + request.serveAddress);
            serveWithRanges(server, QStringLiteral("/media/episode.mp3"), request.media);
            result = co_await cast(request, &server);
        } else {
            result = co_await discover();
        }
        // Compact form keeps the whole result on one line.
        std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
        *exitCode = 0;
    } catch (const std::exception &error) {
        // The message is wrapped in a one-element array because QJsonDocument holds only an array
        // or an object, never a bare string.
        std::printf("{\"error\":%s}\n",
                    QJsonDocument(QJsonArray{halcyra::errorText(error)}).toJson(QJsonDocument::Compact).constData());
        *exitCode = 1;
    }
    std::fflush(stdout);
    // quit makes app.exec return, which lets main return the exit code set above.
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Debug lines from the renderer code go to stderr, leaving stdout to the JSON.
    QLoggingCategory::setFilterRules(QStringLiteral("quor.renderers.debug=true"));
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("discover or cast"));
    const QCommandLineOption nameOption(QStringLiteral("name"), QStringLiteral("Renderer to cast to."), QStringLiteral("name"));
    const QCommandLineOption serveOption(QStringLiteral("serve"), QStringLiteral("Address to serve media on."), QStringLiteral("ip"));
    const QCommandLineOption mediaOption(QStringLiteral("media"), QStringLiteral("MP3 file to cast."), QStringLiteral("file"));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Serve the file this many times over."),
                                          QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption seekOption(QStringLiteral("seek"), QStringLiteral("Seek target H:MM:SS."), QStringLiteral("time"));
    const QCommandLineOption killOption(QStringLiteral("await-kill"),
                                        QStringLiteral("Once playing, wait for a line on stdin, then poll once."));
    parser.addOptions({nameOption, serveOption, mediaOption, repeatOption, seekOption, killOption});
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    // Usage errors exit with 2, apart from the 1 that a failed probe gives.
    if (positional.size() != 1 || (positional[0] != u"discover" && positional[0] != u"cast")) {
        std::fprintf(stderr, "renderer-probe: say discover or cast\n");
        return 2;
    }
    Request request;
    request.cast = positional[0] == u"cast";
    request.name = parser.value(nameOption);
    request.serveAddress = parser.value(serveOption);
    request.seekTarget = parser.value(seekOption);
    request.awaitKill = parser.isSet(killOption);
    if (request.cast) {
        QFile file(parser.value(mediaOption));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "renderer-probe: cannot read the media file\n");
            return 2;
        }
        // Raw MP3 frames join into a longer file: how a one-minute episode is made from a short tone.
        request.media = file.readAll().repeated(std::max(1, parser.value(repeatOption).toInt()));
    }
    // The code starts at failure, so an event loop that ends without run finishing still reports
    // 1.
    int exitCode = 1;
    // Queuing the call starts run only once app.exec is running the event loop that its awaits
    // need.
    QMetaObject::invokeMethod(&app, [&] { run(request, &exitCode); }, Qt::QueuedConnection);
    app.exec();
    return exitCode;
}
