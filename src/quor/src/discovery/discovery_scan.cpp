// The subnet scan: every candidate address is probed on the speaker port by a bounded number
// of concurrent tasks; open ports are confirmed by a topology poll.
#include "discovery.h"
#include "discovery_signals.h"
#include "discovery_steps.h"

#include "quor/src/core/logging_categories.h"
#include "quor/src/core/quor.h"
#include "quor/src/core/quor_settings.h"
#include "quor/src/zonegroupstate/zone_group_state.h"

#include "core/await_signal.h"
#include "core/errors.h"

#include <QPointer>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace quor {

namespace {

// Shared by the tasks of one scan; touched only between their waits (one event loop).
struct ScanProgress {
    // Holds the addresses confirmed as speakers, in the order the tasks confirmed them. When
    // multiHousehold is off, scanNetwork reads only the first.
    QStringList found;
    // Set after the first confirmation in a single-household scan. Each task checks it before its
    // next address, but a probe already being awaited still runs to its end and may add a second
    // address.
    bool stop = false;
};

QString zonesText(const Zones &zones)
{
    QStringList texts;
    for (const Quor *zone : zones)
        texts.append(zone->toString());
    return u'{' + texts.join(QStringLiteral(", ")) + u'}';
}

// Called only in multi-household scans, right before isSonos polls the same address.
void expireTopologyCache(const QString &address)
{
    try {
        Quor::forAddress(address).zoneGroupState()->expireCache();
    } catch (const halcyra::AppError &) {
        // Not an address a device can have; the confirmation fails on its own.
    }
}

// Chunk and progress live in the coroutine frame, so each task keeps the shared ScanProgress alive
// while it waits on its probes.
QCoro::Task<> scanIpChunk(QList<QHostAddress> chunk, std::shared_ptr<ScanProgress> progress, bool multiHousehold,
                          double probeTimeout)
{
    for (const QHostAddress &host : chunk) {
        if (progress->stop)
            co_return;
        const QString address = host.toString();
        qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Scanning port ") + address + QStringLiteral(":1400");
        const bool open = co_await detail::checkIpAndPort(address, probeTimeout);
        // A closed or silent port skips the topology poll, so only hosts with the port open are
        // polled.
        if (!open)
            continue;
        qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Found open port 1400 at IP '") + address + u'\'';
        if (multiHousehold) {
            // A fresh topology would confirm any open port without asking it, and every household
            // is wanted here: ask each address itself.
            expireTopologyCache(address);
        }
        const bool sonos = co_await detail::isSonos(address);
        if (!sonos) {
            qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Device at IP '") + address
                    + QStringLiteral("' is not a Sonos device");
            continue;
        }
        qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Confirmed Sonos device at IP '") + address + u'\'';
        progress->found.append(address);
        // In a single-household scan, one confirmed speaker ends this task and, through stop, ends
        // the other tasks before their next address.
        if (!multiHousehold) {
            progress->stop = true;
            co_return;
        }
    }
}

std::optional<detail::AddressRange> addressesToScan(const halcyra::NetworkInterfaces &interfaces,
                                                    const ScanOptions &options)
{
    detail::AddressRange addresses;
    // Without networksToScan, the scan covers the private subnets of the attached addresses at
    // options.minNetmask. They are merged, so an address listed in two subnets is probed once.
    if (!options.networksToScan) {
        for (const auto &range : detail::findIpv4Networks(interfaces, options.minNetmask))
            addresses.append(range);
        return addresses;
    }
    for (const QString &entry : *options.networksToScan) {
        // Entries without exactly one slash are logged and skipped before parseNetwork. A bad
        // entry does not drop the others.
        if (entry.split(u'/').size() != 2) {
            qCDebug(lcQuorDiscovery).noquote() << u'\'' + entry + QStringLiteral("' is not a valid IPv4 network");
            continue;
        }
        try {
            addresses.append(detail::parseNetwork(entry));
        } catch (const halcyra::AppError &error) {
            qCDebug(lcQuorDiscovery).noquote() << u'\'' + entry + QStringLiteral("' is not a valid IPv4 network: ")
                    + error.toString();
        }
    }
    return addresses;
}

} // namespace

namespace detail {

QCoro::Task<bool> checkIpAndPort(QString address, double probeTimeout)
{
    // Seconds are converted to milliseconds and truncated: a probeTimeout of 0.5 gives 500 ms.
    const auto limit = std::chrono::milliseconds(qint64(1000 * probeTimeout));
    Settled settled;
    auto socket = std::make_unique<QTcpSocket>();
    bool connected = false;
    // Both lambdas capture connected and settled by reference. The connections use settled as
    // their context, so they end when settled leaves the frame.
    QObject::connect(socket.get(), &QTcpSocket::connected, &settled, [&] {
        connected = true;
        Q_EMIT settled.done();
    });
    QObject::connect(socket.get(), &QTcpSocket::errorOccurred, &settled, [&] { Q_EMIT settled.done(); });
    // The wait is armed before connectToHost so that a connection which settles at once still
    // reaches it. If no signal arrives within limit, it throws TimeoutError.
    auto decided = halcyra::nextSignal(&settled, &Settled::done, limit);
    socket->connectToHost(QHostAddress(address), QuorSettings::port());
    try {
        co_await std::move(decided);
    } catch (const halcyra::TimeoutError &) {
        connected = false;
    }
    // Signals are cut before abort so that abort cannot re-enter the lambdas. Abort then drops the
    // connection at once.
    socket->disconnect();
    socket->abort();
    co_return connected;
}

QCoro::Task<bool> isSonos(QString address)
{
    try {
        Quor &speaker = Quor::forAddress(address);
        // The poll's value is discarded. Any poll that completes counts as a speaker, and any
        // exception, from forAddress or from the poll, counts as none.
        co_await speaker.isVisible();
        co_return true;
    } catch (...) {
        co_return false;
    }
}

} // namespace detail

QCoro::Task<std::optional<Zones>> scanNetwork(const halcyra::NetworkInterfaces &interfaces, int maxTasks,
                                              double probeTimeout, ScanOptions options)
{
    const auto addresses = addressesToScan(interfaces, options);
    if (!addresses || addresses->isEmpty()) {
        qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("No IP addresses to scan");
        co_return std::nullopt;
    }

    // All tasks are created before any is awaited, so their probes overlap. Awaiting them in order
    // only waits until every one has finished.
    const auto chunks = detail::chunkAddresses(addresses->items(), maxTasks);
    auto progress = std::make_shared<ScanProgress>();
    std::vector<QCoro::Task<>> tasks;
    tasks.reserve(size_t(chunks.size()));
    qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Created %1 scanner tasks").arg(chunks.size());
    for (const auto &chunk : chunks)
        tasks.push_back(scanIpChunk(chunk, progress, options.multiHousehold, probeTimeout));
    for (auto &task : tasks)
        co_await std::move(task);
    qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("All %1 scanner tasks terminated").arg(chunks.size());

    // When nothing was confirmed, the result is nullopt, the same as for an empty address set.
    if (progress->found.isEmpty()) {
        qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("No Sonos zones discovered");
        co_return std::nullopt;
    }

    Zones zones;
    const QStringList found = progress->found;
    for (const QString &address : found) {
        Quor &speaker = Quor::forAddress(address);
        if (options.multiHousehold) {
            // All speakers share one topology state, so within its cache time every speaker would
            // answer with the household read first. A speaker already listed belongs to a household
            // read already; any other one is asked afresh.
            if (zones.contains(&speaker))
                continue;
            speaker.zoneGroupState()->expireCache();
        }
        // Reads the zones visible from this speaker. In a single-household scan, the break below
        // makes this the only read, for the first confirmed address.
        const Zones visible = co_await speaker.visibleZones();
        for (Quor *zone : visible)
            zones.insert(zone);
        if (!options.multiHousehold)
            break;
    }
    qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("includeInvisible: false | multiHousehold: ")
            + (options.multiHousehold ? QStringLiteral("true") : QStringLiteral("false"))
            + QStringLiteral(" | %1 Zones: ").arg(zones.size()) + zonesText(zones);
    co_return zones;
}

} // namespace quor
