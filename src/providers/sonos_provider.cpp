/*
 * Builds the list of playback outputs, this device followed by any speakers found on the network,
 * held in a SonosState that changes only through copyWith. discoverSpeakers raises the discovering
 * flag, runs the injected search and publishes the local target ahead of what it found.
 * searchNetworkForSpeakers tries quor discovery first and falls back to a network scan, naming
 * each speaker by its reported name or else its address. The provider gives the notifier a search
 * over the platform's network interfaces.
 */
#include "sonos_provider.h"

#include "core/errors.h"
#include "platform/platform.h"
#include "quor/src/core/quor.h"
#include "renderer_search.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcOutput, "halcyra.output", QtInfoMsg)

namespace halcyra {

OutputTarget OutputTarget::local()
{
    // The local target has no speaker; a null speaker is what marks output on this device.
    return {.id = QStringLiteral("local"), .name = QStringLiteral("This device"), .speaker = nullptr, .renderer = {}};
}

OutputTarget OutputTarget::sonos(QString address, QString name, quor::Quor *speaker)
{
    // A speaker's id is its address, so finding the same address again gives the same id.
    return {.id = std::move(address), .name = std::move(name), .speaker = speaker, .renderer = {}};
}

SonosState SonosState::copyWith(const Changes &changes) const
{
    SonosState next = *this;
    // A field is replaced only when its change is given; a given empty speaker list still replaces
    // the old one.
    if (changes.speakers)
        next.speakers = *changes.speakers;
    if (changes.activeTarget)
        next.activeTarget = *changes.activeTarget;
    if (changes.isDiscovering)
        next.isDiscovering = *changes.isDiscovering;
    return next;
}

SonosNotifier::SonosNotifier(SpeakerSearch search)
    : m_search(std::move(search))
{
}

QCoro::Task<> SonosNotifier::discoverSpeakers()
{
    QPointer<SonosNotifier> self(this);
    publish(state().copyWith({.isDiscovering = true}));
    try {
        QList<OutputTarget> found;
        // With no search function, the list published holds only the local target.
        if (m_search) {
            auto search = m_search();
            found = co_await std::move(search);
        }
        // The notifier may be destroyed during the search; QPointer detects that before anything
        // is published.
        if (!self)
            co_return;
        QList<OutputTarget> targets{OutputTarget::local()};
        targets.append(found);
        publish(state().copyWith({.speakers = targets, .isDiscovering = false}));
    } catch (...) {
        // A failed search is not the listener's concern: the list stays as it was.
        qCDebug(lcOutput).noquote() << QStringLiteral("Speaker search failed: ") + errorText(std::current_exception());
        // On failure only the discovering flag is cleared, and the earlier speaker list stays.
        if (self)
            publish(state().copyWith({.isDiscovering = false}));
    }
}

QCoro::Task<QList<OutputTarget>> speakerTargets(quor::Zones zones)
{
    QList<OutputTarget> targets;
    for (quor::Quor *speaker : zones) {
        // The address is the name kept when playerName throws.
        QString name = speaker->ipAddress();
        try {
            name = co_await speaker->playerName();
        } catch (...) {
            qCDebug(lcOutput).noquote() << QStringLiteral("No name for speaker ") + speaker->ipAddress()
                    + QStringLiteral(": ") + errorText(std::current_exception());
        }
        // Speakers are named one at a time, each request awaited before the next.
        targets.append(OutputTarget::sonos(speaker->ipAddress(), name, speaker));
    }
    co_return targets;
}

QCoro::Task<QList<OutputTarget>> searchNetworkForSpeakers(const NetworkInterfaces &interfaces)
{
    constexpr int scanTasks = 64;
    constexpr double probeTimeoutSeconds = 1.0;
    // When discovery gives nothing or no zones, a scan runs with 64 scan tasks and a 1-second
    // probe timeout.
    std::optional<quor::Zones> zones = co_await quor::discover(interfaces);
    if (!zones || zones->isEmpty())
        zones = co_await quor::scanNetwork(interfaces, scanTasks, probeTimeoutSeconds);
    // A failed scan yields an empty list, not an error.
    if (!zones)
        co_return QList<OutputTarget>{};
    auto targets = speakerTargets(*zones);
    co_return co_await std::move(targets);
}

const Provider<SonosNotifier> sonosProvider{
    .name = QStringLiteral("sonos"),
    .create =
        [](Ref &ref) {
            // The platform outlives every provider; the interface port is looked up per search.
            Platform *platform = &ref.platform();
            return std::make_shared<SonosNotifier>(
                [platform] { return searchNetworkForOutputs(platform->networkInterfaces()); });
        },
};

} // namespace halcyra
