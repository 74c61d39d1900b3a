#pragma once

#include "core/notifier.h"
#include "core/registry.h"

#include <QList>
#include <QString>

namespace quor {
class Quor;
}

namespace halcyra {

// Where audio plays: this computer, or one speaker.
struct OutputTarget {
    QString id;    // "local", or the speaker's IPv4 address
    QString name;  // "This device", or the speaker's zone name (its address without one)
    quor::Quor *speaker = nullptr; // devices live for the whole process

    static OutputTarget local();
    static OutputTarget sonos(QString address, QString name, quor::Quor *speaker);

    bool isSpeaker() const { return speaker != nullptr; }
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

// The output selection; kept in memory for the life of the app.
class SonosNotifier : public Notifier<SonosState> {
public:
    using Notifier::Notifier;
    void selectTarget(const OutputTarget &target) { publish(state().copyWith({.activeTarget = target})); }
};

extern const Provider<SonosNotifier> sonosProvider;

} // namespace halcyra
