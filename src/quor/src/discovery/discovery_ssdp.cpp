// The SSDP search: one multicast M-SEARCH per attached address, three times, then 5 seconds
// of listening; the first speaker that answers names the household.
#include "discovery.h"
#include "discovery_signals.h"
#include "discovery_steps.h"

#include "quor/src/core/logging_categories.h"
#include "quor/src/core/quor.h"

#include "core/await_signal.h"
#include "core/errors.h"
#include "core/scheduler.h"
#include "core/start_detached.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace quor {

namespace {

using namespace std::chrono_literals;

// Speakers parse this exact text: bare line feeds, quotes around ssdp:discover.
const QByteArray searchMessage = "M-SEARCH * HTTP/1.1\nHOST: 239.255.255.250:1900\nMAN: \"ssdp:discover\"\nMX: 1\n"
                                 "ST: urn:schemas-upnp-org:device:ZonePlayer:1\n\n";
// Used as the multicast TTL of each discovery socket, which limits how many routers a search
// crosses.
constexpr int multicastHops = 4;

// One search in flight: its sockets, its timer and the single delivery of its result.
struct SsdpSearch {
    // Emitted once, by deliver; discover awaits it.
    detail::Settled finished;
    // The sockets are owned here. A socket whose send fails is closed and erased, so later passes
    // and the listening use only the remaining ones.
    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    halcyra::TimerHandle timer;
    // Holds the zones of the first answering speaker, or nullopt on timeout; discover reads it
    // after finished fires.
    std::optional<Zones> result;
    // Guards deliver so that the timer and a late zone read cannot both deliver.
    bool delivered = false;
    // Set by the first matching answer, so readDatagrams stops on every socket, not just the one
    // that received it.
    bool matched = false;

    void closeAll()
    {
        for (const auto &socket : sockets) {
            // Disconnecting removes the readyRead lambdas, so no datagram is read after this
            // point.
            socket->disconnect();
            socket->close();
        }
    }

    void deliver(std::optional<Zones> zones)
    {
        if (delivered)
            return;
        // Order matters: delivered and result are set, and the timer and sockets stopped, before
        // done is emitted. The resumed discover therefore sees the final result.
        delivered = true;
        result = std::move(zones);
        timer.cancel();
        closeAll();
        Q_EMIT finished.done();
    }
};

// Takes a weak_ptr so that a zone read which outlives discover finds no search and drops its
// result.
QCoro::Task<> readZones(Quor *speaker, std::weak_ptr<SsdpSearch> weakSearch)
{
    try {
        const Zones zones = co_await speaker->visibleZones();
        if (const auto search = weakSearch.lock())
            search->deliver(zones);
    } catch (...) {
        // The timer then ends the search with nothing.
        qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Cannot read the zones of ") + speaker->ipAddress()
                + QStringLiteral(": ") + halcyra::errorText(std::current_exception());
    }
}

void readDatagrams(QUdpSocket *socket, const std::shared_ptr<SsdpSearch> &search)
{
    // The loop stops at the first match, once closeAll has unbound the socket, or when no datagram
    // is left waiting.
    while (!search->matched && socket->state() == QAbstractSocket::BoundState && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        const QString text = QString::fromLatin1(datagram.data());
        // Passing through toIPv4Address turns an IPv4-mapped IPv6 sender into plain dotted text,
        // which is what Quor::forAddress is given.
        const QHostAddress sender(datagram.senderAddress().toIPv4Address());
        qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Received discovery response from ") + sender.toString()
                + QStringLiteral(": \"") + text + u'"';
        // An answer without the marker text is logged and skipped, and the search keeps listening.
        if (!text.contains(QStringLiteral("Sonos")))
            continue;
        Quor *speaker = nullptr;
        try {
            speaker = &Quor::forAddress(sender.toString());
        } catch (const halcyra::AppError &error) {
            qCDebug(lcQuorDiscovery).noquote() << error.toString();
            continue;
        }
        // Later answers are not read: the first speaker decides the household.
        search->matched = true;
        search->closeAll();
        // If the timer has already delivered nullopt, the match is ignored. Otherwise the zone
        // read runs detached and delivers when it finishes.
        if (!search->delivered)
            halcyra::startDetached(readZones(speaker, search), QStringLiteral("Discovery failed: "), lcQuorDiscovery());
    }
}

} // namespace

namespace detail {

QString socketText(const QUdpSocket &socket)
{
    return QStringLiteral("<UDP socket %1:%2>").arg(socket.localAddress().toString()).arg(socket.localPort());
}

std::unique_ptr<QUdpSocket> openSsdpSocket(const QString &address)
{
    auto socket = std::make_unique<QUdpSocket>();
    // Address reuse lets the search run beside other SSDP clients; port reuse stays off so
    // no other process can take this socket's answers.
    if (!socket->bind(QHostAddress(address), 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        throw halcyra::SocketError(socket->errorString());
    // With multicast loopback off, the host's own searches are not delivered back to its sockets
    // as answers.
    socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 0);
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, multicastHops);
    return socket;
}

} // namespace detail

// The steps run in this order: one socket per attached address is opened, every pass is sent, the
// readers are connected, the timer is started, waiting answers are drained, and then finished is
// awaited.
QCoro::Task<std::optional<Zones>> discover(const halcyra::NetworkInterfaces &interfaces)
{
    const OrderedSet<QString> attached = detail::findIpv4Addresses(interfaces);
    if (attached.isEmpty()) {
        qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("No interfaces available for discovery");
        co_return std::nullopt;
    }
    qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Sending discovery packets on discovered interface(s) {")
            + attached.items().join(QStringLiteral(", ")) + u'}';

    // Shared so that the readyRead lambdas and the timer can hold weak references, which do
    // nothing once discover has returned.
    auto search = std::make_shared<SsdpSearch>();
    for (const QString &address : attached) {
        try {
            search->sockets.push_back(detail::openSsdpSocket(address));
            qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Created socket for ") + address;
        } catch (const halcyra::AppError &error) {
            qCWarning(lcQuorDiscovery).noquote() << QStringLiteral("Cannot make a discovery socket for ") + address
                    + QStringLiteral(": ") + error.message();
        }
    }
    if (search->sockets.empty()) {
        qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Failed to create any discovery sockets");
        co_return std::nullopt;
    }

    for (int pass = 0; pass < detail::ssdpSearchPasses; ++pass) {
        // Raw pointers are copied first because a failed send erases from search->sockets while
        // the pass is still walking it.
        std::vector<QUdpSocket *> current;
        for (const auto &socket : search->sockets)
            current.push_back(socket.get());
        for (QUdpSocket *socket : current) {
            qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Sending discovery packet on ") + detail::socketText(*socket);
            // A short write counts as a failure, just like an error. With two sockets and one
            // failing in the first pass, passes two and three use only the other socket.
            if (socket->writeDatagram(searchMessage, detail::ssdpGroup, detail::ssdpPort) == searchMessage.size())
                continue;
            qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Sending failed ") + socket->errorString()
                    + QStringLiteral(": removing ") + detail::socketText(*socket) + QStringLiteral(" from sockets list");
            socket->close();
            std::erase_if(search->sockets, [socket](const auto &owned) { return owned.get() == socket; });
        }
    }
    if (search->sockets.empty()) {
        qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Sending failed on all interfaces");
        co_return std::nullopt;
    }

    // Armed before the readers and the timer exist, so a delivery from any of them reaches the
    // await.
    auto finished = halcyra::nextSignal(&search->finished, &detail::Settled::done);
    std::weak_ptr<SsdpSearch> weakSearch = search;
    for (const auto &socket : search->sockets) {
        QUdpSocket *raw = socket.get();
        // The socket is the connection's context, so the lambda is removed together with the
        // socket.
        QObject::connect(raw, &QUdpSocket::readyRead, raw, [raw, weakSearch] {
            if (const auto search = weakSearch.lock())
                readDatagrams(raw, search);
        });
    }
    // Fires five seconds after the last pass. A match whose zone read has not finished by then
    // still ends the search as nullopt, because only deliver sets delivered.
    search->timer = halcyra::Scheduler::current().singleShot(detail::ssdpListeningTime, [weakSearch] {
        const auto search = weakSearch.lock();
        if (!search || search->delivered)
            return;
        qCDebug(lcQuorDiscovery).noquote() << QStringLiteral("Discovery timeout");
        search->deliver(std::nullopt);
    });
    // Answers that came while the passes were sent are already waiting.
    for (const auto &socket : search->sockets)
        readDatagrams(socket.get(), search);
    co_await std::move(finished);
    // Copied out before returning. When the frame ends the search is freed, and pending weak_ptrs
    // no longer lock.
    const std::optional<Zones> result = search->result;
    co_return result;
}

} // namespace quor
