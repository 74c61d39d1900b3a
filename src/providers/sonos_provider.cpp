#include "sonos_provider.h"

#include "core/errors.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcOutput, "halcyra.output", QtInfoMsg)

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
        if (m_search) {
            auto search = m_search();
            found = co_await std::move(search);
        }
        if (!self)
            co_return;
        QList<OutputTarget> targets{OutputTarget::local()};
        targets.append(found);
        publish(state().copyWith({.speakers = targets, .isDiscovering = false}));
    } catch (...) {
        // A failed search is not the listener's concern: the list stays as it was.
        qCDebug(lcOutput).noquote() << QStringLiteral("Speaker search failed: ") + errorText(std::current_exception());
        if (self)
            publish(state().copyWith({.isDiscovering = false}));
    }
}

const Provider<SonosNotifier> sonosProvider{
    .name = QStringLiteral("sonos"),
    .create = [](Ref &) { return std::make_shared<SonosNotifier>(); },
};

} // namespace halcyra
