#include "sonos_provider.h"

namespace halcyra {

OutputTarget OutputTarget::local()
{
    return {.id = QStringLiteral("local"), .name = QStringLiteral("This device"), .speaker = nullptr};
}

OutputTarget OutputTarget::sonos(QString address, QString name, quor::Quor *speaker)
{
    return {.id = std::move(address), .name = std::move(name), .speaker = speaker};
}

SonosState SonosState::copyWith(const Changes &changes) const
{
    SonosState next = *this;
    if (changes.speakers)
        next.speakers = *changes.speakers;
    if (changes.activeTarget)
        next.activeTarget = *changes.activeTarget;
    if (changes.isDiscovering)
        next.isDiscovering = *changes.isDiscovering;
    return next;
}

const Provider<SonosNotifier> sonosProvider{
    .name = QStringLiteral("sonos"),
    .create = [](Ref &) { return std::make_shared<SonosNotifier>(); },
};

} // namespace halcyra
