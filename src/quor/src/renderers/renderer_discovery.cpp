// The renderer search: the speakers' sockets and interface rule, a standard M-SEARCH for
// MediaRenderer devices, 5 seconds of listening, and one description fetch per new address.
#include "renderer_discovery.h"
#include "ssdp_answer.h"

#include "quor/src/core/logging_categories.h"
#include "quor/src/core/quor_settings.h"
#include "quor/src/discovery/discovery_signals.h"
#include "quor/src/discovery/discovery_steps.h"

#include "core/await_signal.h"
#include "core/errors.h"
#include "core/scheduler.h"
#include "core/start_detached.h"
#include "platform/http_client.h"

#include <QNetworkDatagram>
#include <QSet>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace quor {

namespace {

using namespace std::chrono_literals;

// Matches answers for any MediaRenderer version in their search target.
const QString rendererTargetPrefix = QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:");

// One search: its sockets, its timer, the descriptions being read and what was found.
struct RendererSearch {
    // Emits done once when the search has ended; discoverRenderers waits on it.
    detail::Settled finished;
    // One socket per local IPv4 address; sockets that fail to send are removed before listening
    // starts.
    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    halcyra::TimerHandle timer;
    // Every attached local address, passed to each description check so no address may lead back
    // to this computer's other ports.
    QList<QHostAddress> thisComputer;
    // Locations already answered, so each location is considered once even when it answers on
    // several passes or sockets.
    QSet<QString> locations;
    // UDNs already found, so a renderer reachable at several locations is listed once.
    QSet<QString> udns;
    QList<RendererDescription> found;
    // Fetches started and not yet ended; the result waits for this to reach zero.
    int pendingFetches = 0;
    // Cleared by the timer; answers are no longer read once it is false.
    bool listening = true;
    // Keeps done from being emitted twice, for example when the timer and the last fetch both call
    // finishWhenDone.
    bool delivered = false;

    void closeAll()
    {
        for (const auto &socket : sockets) {
            // Disconnecting removes the readyRead handlers, so no answer is read after the close.
            socket->disconnect();
            socket->close();
        }
    }

    // The result is ready once listening has ended and every description read has ended.
    void finishWhenDone()
    {
        if (listening || pendingFetches > 0 || delivered)
            return;
        delivered = true;
        Q_EMIT finished.done();
    }
};

void logPassedOver(const QString &location, const QString &why)
{
    qCWarning(lcQuorRenderers).noquote() << QStringLiteral("Renderer at ") + location
            + QStringLiteral(" refused: ") + why;
}

QCoro::Task<> readDescription(QUrl location, std::shared_ptr<RendererSearch> search)
{
    const QString where = location.toString(QUrl::RemoveQuery);
    try {
        // Any failure of the fetch or the parse is logged and the location skipped; the pending
        // count is decreased either way.
        auto fetch = fetchRendererDescription(location, search->thisComputer);
        RendererDescription description = co_await std::move(fetch);
        if (description.isSonos) {
            qCDebug(lcQuorRenderers).noquote() << QStringLiteral("Renderer at ") + where
                    + QStringLiteral(" is a Sonos speaker: left to speaker discovery");
        } else if (search->udns.contains(description.udn)) {
            // The first fetch to finish for a UDN is kept; later ones for the same UDN are only
            // logged.
            qCDebug(lcQuorRenderers).noquote() << QStringLiteral("Renderer ") + description.udn
                    + QStringLiteral(" already found; ") + where + QStringLiteral(" is another of its addresses");
        } else {
            qCDebug(lcQuorRenderers).noquote() << QStringLiteral("Found renderer '") + description.friendlyName
                    + QStringLiteral("' at ") + where;
            search->udns.insert(description.udn);
            search->found.append(std::move(description));
        }
    } catch (const std::exception &error) {
        logPassedOver(where, halcyra::errorText(error));
    }
    // A fetch ending after listening has stopped may be the one that delivers the result.
    --search->pendingFetches;
    search->finishWhenDone();
}

void readRendererAnswers(QUdpSocket *socket, const std::shared_ptr<RendererSearch> &search)
{
    // Stops as soon as listening ends or the socket is closed; datagrams still queued are left
    // unread.
    while (search->listening && socket->state() == QAbstractSocket::BoundState && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        // The sender is reduced to its IPv4 form, so an IPv4-mapped sender compares as plain IPv4.
        const QHostAddress sender(datagram.senderAddress().toIPv4Address());
        const auto answer = parseSsdpAnswer(datagram.data());
        if (!answer || !answer->searchTarget.startsWith(rendererTargetPrefix))
            continue;
        const QString location = answer->location.toString();
        // The location is recorded before the Sonos and location checks, so a refused location is
        // not tried again when it answers again.
        if (search->locations.contains(location))
            continue;
        search->locations.insert(location);
        qCDebug(lcQuorRenderers).noquote() << QStringLiteral("Renderer answer from ") + sender.toString()
                + QStringLiteral(": ") + answer->usn + QStringLiteral(" at ") + location;
        // A SERVER header naming Sonos is skipped without a fetch; readDescription's isSonos check
        // catches Sonos devices that do not say so here.
        if (answer->server.contains(QStringLiteral("Sonos"))) {
            qCDebug(lcQuorRenderers).noquote() << QStringLiteral("Renderer at ") + location
                    + QStringLiteral(" is a Sonos speaker: left to speaker discovery");
            continue;
        }
        // A non-empty problem text from locationProblem means the announced location is refused
        // for this sender.
        if (const QString problem = locationProblem(answer->location, sender); !problem.isEmpty()) {
            logPassedOver(location, problem);
            continue;
        }
        // Counted before the fetch starts, to match the decrement at its end.
        ++search->pendingFetches;
        halcyra::startDetached(readDescription(answer->location, search), QStringLiteral("Renderer discovery failed: "),
                               lcQuorRenderers());
    }
}

} // namespace

QCoro::Task<RendererDescription> fetchRendererDescription(QUrl location, QList<QHostAddress> thisComputer)
{
    // The request is bounded in time and body size and does not follow redirects.
    halcyra::HttpRequest request{
        .method = "GET",
        .url = location,
        .timeout = descriptionTimeLimit,
        // A redirect could lead anywhere, including this computer's own services.
        .followRedirects = false,
        .maxBodyBytes = maxDescriptionBytes,
    };
    const auto client = QuorSettings::httpClient();
    const halcyra::HttpResponse reply = co_await client->send(std::move(request));
    // Any unsuccessful status throws with that status instead of parsing the body.
    if (!reply.isSuccess())
        throw halcyra::HttpStatusError(reply.statusCode);
    // The parse checks every address in the description against location and thisComputer.
    co_return parseRendererDescription(reply.body, location, thisComputer);
}

QCoro::Task<QList<RendererDescription>> discoverRenderers(const halcyra::NetworkInterfaces &interfaces)
{
    // With no usable IPv4 address there is nothing to send from, and the result is empty without
    // any search.
    const OrderedSet<QString> attached = detail::findIpv4Addresses(interfaces);
    if (attached.isEmpty()) {
        qCDebug(lcQuorRenderers).noquote() << QStringLiteral("No interfaces available for renderer discovery");
        co_return {};
    }
    auto search = std::make_shared<RendererSearch>();
    // Every attached address counts as this computer, including those whose socket fails to open
    // below.
    for (const QString &address : attached)
        search->thisComputer.append(QHostAddress(address));
    for (const QString &address : attached) {
        try {
            // A socket that cannot be opened is only logged; the search goes on with the others.
            search->sockets.push_back(detail::openSsdpSocket(address));
        } catch (const halcyra::AppError &error) {
            qCWarning(lcQuorRenderers).noquote() << QStringLiteral("Cannot make a renderer discovery socket for ")
                    + address + QStringLiteral(": ") + error.message();
        }
    }
    const QByteArray message = rendererSearchMessage();
    // Each pass sends the message on every remaining socket, with no pause between passes.
    for (int pass = 0; pass < detail::ssdpSearchPasses; ++pass) {
        // A socket that does not write the whole datagram is removed and takes no part in later
        // passes or listening.
        std::erase_if(search->sockets, [&message](const std::unique_ptr<QUdpSocket> &socket) {
            if (socket->writeDatagram(message, detail::ssdpGroup, detail::ssdpPort) == message.size())
                return false;
            qCDebug(lcQuorRenderers).noquote() << QStringLiteral("Sending failed ") + socket->errorString()
                    + QStringLiteral(": removing ") + detail::socketText(*socket);
            return true;
        });
    }
    if (search->sockets.empty()) {
        qCDebug(lcQuorRenderers).noquote() << QStringLiteral("No socket could send the renderer search");
        co_return {};
    }

    // Set up before the readers and timer, so done cannot be emitted before it is being waited
    // for.
    auto finished = halcyra::nextSignal(&search->finished, &detail::Settled::done);
    // The handlers and timer hold only weak pointers; the search lives while this coroutine or a
    // pending fetch holds it, and after that they do nothing.
    std::weak_ptr<RendererSearch> weakSearch = search;
    for (const auto &socket : search->sockets) {
        QUdpSocket *raw = socket.get();
        // The socket is the connection's context, so the handler goes away with the socket.
        QObject::connect(raw, &QUdpSocket::readyRead, raw, [raw, weakSearch] {
            if (const auto search = weakSearch.lock())
                readRendererAnswers(raw, search);
        });
    }
    // When listening time ends, reading stops and the sockets close; the result is delivered now
    // if no fetch is pending, otherwise by the last fetch to end.
    search->timer = halcyra::Scheduler::current().singleShot(detail::ssdpListeningTime, [weakSearch] {
        const auto search = weakSearch.lock();
        if (!search)
            return;
        search->listening = false;
        search->closeAll();
        search->finishWhenDone();
    });
    // Reads any answers already waiting on the sockets, so they do not depend on a later
    // readyRead.
    for (const auto &socket : search->sockets)
        readRendererAnswers(socket.get(), search);
    co_await std::move(finished);
    qCDebug(lcQuorRenderers).noquote() << QStringLiteral("Renderer discovery found %1 renderer(s)").arg(search->found.size());
    // Copied into a const local so that co_return returns a copy instead of moving out of the
    // shared search.
    const QList<RendererDescription> found = search->found;
    co_return found;
}

} // namespace quor
