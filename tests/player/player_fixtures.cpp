/*
 * Test doubles for the player: a speaker search that the test steers through a shared
 * ScriptedSpeakerSearch, an in-memory store of the user's stations, and a maker of loopback
 * speaker targets. searchFor wraps the shared script in a SpeakerSearch. Each run counts the call
 * and, while held, waits at a gate until release(). It then throws, scans the simulators, or
 * returns the list in found. The store emits changed after every edit, sign-in changes included.
 */
#include "player_fixtures.h"

#include "platform/ports.h"

#include "core/errors.h"
#include "providers/renderer_search.h"
#include "quor/src/core/quor.h"
#include "quor/src/renderers/renderer_discovery.h"

namespace halcyra::test {

namespace {
// Reports no IPv4 addresses, so the scan gets addresses only from the network named in its
// options.
class NoInterfaces final : public NetworkInterfaces {
public:
    QList<InterfaceAddress> ipv4Addresses() const override { return {}; }
};

QCoro::Task<QList<OutputTarget>> scanSimulatedSpeakers(QString network)
{
    const NoInterfaces interfaces;
    const quor::ScanOptions options{.networksToScan = QStringList{network}};
    // Loopback refuses at once where nothing listens; the longer limit only keeps a busy test
    // machine (sanitizers, parallel tests) from missing a simulator that is slow to accept.
    const std::optional<quor::Zones> zones = co_await quor::scanNetwork(interfaces, 64, 5.0, options);
    // A scan that yields no zones gives an empty list rather than an error.
    if (!zones)
        co_return QList<OutputTarget>{};
    auto targets = speakerTargets(*zones);
    co_return co_await std::move(targets);
}

QCoro::Task<QList<OutputTarget>> runScriptedSearch(std::shared_ptr<ScriptedSpeakerSearch> script)
{
    ++script->calls;
    if (script->hold) {
        PendingCompletion gate;
        script->waiting.append(gate);
        co_await gate.wait();
    }
    // Checked after the hold, so a held failing search throws only once it is released.
    if (script->fails)
        throw SocketError(QStringLiteral("No route to the speakers"));
    if (script->simulatedNetwork) {
        auto scan = scanSimulatedSpeakers(*script->simulatedNetwork);
        const QList<OutputTarget> speakers = co_await std::move(scan);
        QList<quor::RendererDescription> renderers;
        // A copy, because reset() may clear the list while a fetch below is awaited.
        const QList<QUrl> locations = script->rendererLocations;
        for (const QUrl &location : locations) {
            auto reading = quor::fetchRendererDescription(location);
            const quor::RendererDescription found = co_await std::move(reading);
            renderers.append(found);
        }
        co_return mergeOutputTargets(speakers, renderers);
    }
    // A named copy: QCoro 0.8 moves out of a non-const lvalue given to co_return.
    QList<OutputTarget> found = script->found;
    co_return found;
}
} // namespace

void ScriptedSpeakerSearch::release()
{
    // The list is emptied before any gate completes, so a gate added meanwhile waits for the next
    // release.
    const auto gates = std::exchange(waiting, {});
    for (PendingCompletion gate : gates)
        gate.complete();
}

SpeakerSearch ScriptedSpeakerSearch::searchFor(const std::shared_ptr<ScriptedSpeakerSearch> &script)
{
    return [script] { return runScriptedSearch(script); };
}

QCoro::Task<> FakeUserStations::add(RadioStation station)
{
    stationuuids.insert(station.stationuuid);
    Q_EMIT changed();
    co_return;
}

QCoro::Task<> FakeUserStations::remove(QString stationuuid)
{
    stationuuids.remove(stationuuid);
    Q_EMIT changed();
    co_return;
}

void FakeUserStations::setSignedIn(bool in)
{
    signedIn = in;
    Q_EMIT changed();
}

OutputTarget loopbackSpeaker(const QString &name, int lastOctet)
{
    const QString address = QStringLiteral("127.0.0.%1").arg(lastOctet);
    return OutputTarget::sonos(address, name, &quor::Quor::forAddress(address));
}

} // namespace halcyra::test
