// Runs one discovery on the interfaces of the network namespace it is started in and prints
// the result as one JSON line; the namespace tests and the scan benchmark start it with
// `ip netns exec`. Never run it outside a namespace made for the purpose.
//   discovery-probe discover
//   discovery-probe scan [--network 10.77.0.0/24]... [--multi-household] [--max-tasks 64] [--probe-timeout 1.0]
#include "quor/src/core/quor.h"
#include "quor/src/discovery/discovery.h"

#include "core/scheduler.h"
#include "platform/network_interfaces.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cstdio>

namespace {

// Builds the one result object the probe prints: "found" is whether discovery returned a value at
// all, "elapsedMs" is the measured time, and "zones" lists each zone's address and its
// "_playerName" text attribute, or an empty string when the zone has none.
QJsonObject describe(const std::optional<quor::Zones> &zones, std::chrono::milliseconds elapsed)
{
    // The count is cast to qint64 so the JSON value is built from Qt's integer overload whatever
    // type the duration's count has.
    QJsonObject result{{QStringLiteral("found"), zones.has_value()}, {QStringLiteral("elapsedMs"), qint64(elapsed.count())}};
    QJsonArray list;
    if (zones) {
        for (const quor::Quor *zone : *zones) {
            list.append(QJsonObject{{QStringLiteral("address"), zone->ipAddress()},
                                    {QStringLiteral("name"), zone->textAttribute(QStringLiteral("_playerName")).value_or(QString())}});
        }
    }
    // "zones" is inserted even when nothing was found, as an empty array, so a reader can always
    // take the key without first checking "found".
    result.insert(QStringLiteral("zones"), list);
    return result;
}

// Carries the parsed command line from main into the coroutine; the defaults equal the option
// defaults main registers, 64 tasks and 1.0 seconds.
struct Request {
    bool scan = false;
    int maxTasks = 64;
    double probeTimeout = 1.0;
    quor::ScanOptions options;
};

// Runs either a subnet scan or a plain discovery, prints the timed result as JSON and sets the
// exit code: 0 on success, 1 when a std::exception escapes, with its message on stderr. Both paths
// then flush and stop the event loop, which is what lets app.exec() in main return.
QCoro::Task<> run(Request request, int *exitCode)
{
    // Held in the coroutine frame, so the interface list the search was given stays alive across
    // the co_await.
    const halcyra::SystemNetworkInterfaces interfaces;
    // The elapsed time is taken from the scheduler's clock before and after the search, so
    // elapsedMs covers only the search and not the argument parsing.
    const auto started = halcyra::Scheduler::current().elapsed();
    try {
        std::optional<quor::Zones> zones;
        if (request.scan)
            zones = co_await quor::scanNetwork(interfaces, request.maxTasks, request.probeTimeout, request.options);
        else
            zones = co_await quor::discover(interfaces);
        const auto elapsed = halcyra::Scheduler::current().elapsed() - started;
        // Compact output has no newlines of its own, so the printed "\n" ends exactly one line,
        // which is what callers read per run.
        std::printf("%s\n", QJsonDocument(describe(zones, elapsed)).toJson(QJsonDocument::Compact).constData());
        *exitCode = 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "discovery-probe: %s\n", error.what());
        *exitCode = 1;
    }
    // Flushed before quitting so the JSON line is out on the pipe while the process is still
    // running its event loop.
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace

// Rejects a bad mode with exit code 2 before any network work. Otherwise it queues run and enters
// the event loop, returning whatever code run stored.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Turns on the discovery category's debug messages; Qt's default handler writes them to
    // stderr, which leaves stdout for the single JSON line.
    QLoggingCategory::setFilterRules(QStringLiteral("quor.discovery.debug=true"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("discover or scan"));
    const QCommandLineOption networkOption(QStringLiteral("network"), QStringLiteral("Network to scan (repeatable)."),
                                           QStringLiteral("address/prefix"));
    const QCommandLineOption multiOption(QStringLiteral("multi-household"), QStringLiteral("Every household found."));
    const QCommandLineOption tasksOption(QStringLiteral("max-tasks"), QStringLiteral("Concurrent probes."),
                                         QStringLiteral("n"), QStringLiteral("64"));
    const QCommandLineOption timeoutOption(QStringLiteral("probe-timeout"), QStringLiteral("Seconds per probe."),
                                           QStringLiteral("s"), QStringLiteral("1.0"));
    parser.addOptions({networkOption, multiOption, tasksOption, timeoutOption});
    // QCommandLineParser::process exits the program itself on --help or on an unknown option.
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    // Exactly one positional word is accepted: "discover scan" or "scan extra" both fail here.
    if (positional.size() != 1 || (positional[0] != u"discover" && positional[0] != u"scan")) {
        std::fprintf(stderr, "discovery-probe: say discover or scan\n");
        return 2;
    }

    Request request;
    request.scan = positional[0] == u"scan";
    request.maxTasks = parser.value(tasksOption).toInt();
    request.probeTimeout = parser.value(timeoutOption).toDouble();
    request.options.multiHousehold = parser.isSet(multiOption);
    // Only overwritten when --network was given; otherwise networksToScan keeps its ScanOptions
    // default. Each repeated --network adds one entry.
    if (parser.isSet(networkOption))
        request.options.networksToScan = parser.values(networkOption);

    // Starts at 1 so that a loop which ends without run completing still reports failure.
    int exitCode = 1;
    // Queued so run starts only once app.exec() is processing events. The lambda captures by
    // reference, which is sound because request and exitCode live in main until exec returns; run
    // takes the request by value, so the coroutine keeps its own copy.
    QMetaObject::invokeMethod(&app, [&] { run(request, &exitCode); }, Qt::QueuedConnection);
    app.exec();
    return exitCode;
}
