#pragma once

#include "core/notifier.h"
#include "core/registry.h"
#include "quor/src/discovery/discovery.h"

#include <QList>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <memory>

namespace quor {
class MediaRenderer;
}

namespace halcyra {

class NetworkInterfaces;

// Where audio plays: this computer, or one speaker.
struct OutputTarget {
    QString id;    // "local", the speaker's IPv4 address, or a renderer's UDN
    QString name;  // "This device", or the speaker's zone name (its address without one)
    quor::Quor *speaker = nullptr; // devices live for the whole process
    // A generic UPnP renderer (a TV, Kodi, a receiver); shared, so its protocol list is asked once.
    std::shared_ptr<quor::MediaRenderer> renderer;

    static OutputTarget local();
    static OutputTarget sonos(QString address, QString name, quor::Quor *speaker);
    static OutputTarget upnpRenderer(std::shared_ptr<quor::MediaRenderer> renderer);

    bool isSpeaker() const { return speaker != nullptr; }
    bool isRenderer() const { return renderer != nullptr; }
    // Targets are the same when their ids are: a rediscovered speaker is a new object.
    bool operator==(const OutputTarget &other) const { return id == other.id; }
};

struct SonosState {
    QList<OutputTarget> speakers{OutputTarget::local()}; // this device always first
    OutputTarget activeTarget = OutputTarget::local();
    bool isDiscovering = false;

    struct Changes {
        std::optional<QList<OutputTarget>> speakers;
        std::optional<OutputTarget> activeTarget;
        std::optional<bool> isDiscovering;
    };
    SonosState copyWith(const Changes &changes) const;

    bool operator==(const SonosState &) const = default;
};

// Finds the speakers on the network, in their topology order (this device not included).
using SpeakerSearch = std::function<QCoro::Task<QList<OutputTarget>>()>;

// The search the app uses: SSDP first, the subnet scan when that finds nothing.
QCoro::Task<QList<OutputTarget>> searchNetworkForSpeakers(const NetworkInterfaces &interfaces);
// One target per speaker in the topology's order, named by its zone name, or by its address
// when the name cannot be read.
QCoro::Task<QList<OutputTarget>> speakerTargets(quor::Zones zones);

// The output selection; kept in memory for the life of the app.
class SonosNotifier : public Notifier<SonosState> {
public:
    // Without a search nothing is found.
    explicit SonosNotifier(SpeakerSearch search = {});

    void selectTarget(const OutputTarget &target) { publish(state().copyWith({.activeTarget = target})); }
    // Refreshes the list. Searches may overlap: the last one to finish sets the list. A failed
    // search leaves the list as it was; the selection is never changed.
    QCoro::Task<> discoverSpeakers();

private:
    SpeakerSearch m_search;
};

extern const Provider<SonosNotifier> sonosProvider;

} // namespace halcyra
