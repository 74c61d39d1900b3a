// Finding every output on the network: the speakers on their own path, and the generic UPnP
// renderers beside them.
#include "renderer_search.h"

#include "core/errors.h"
#include "quor/src/renderers/media_renderer.h"
#include "quor/src/renderers/renderer_discovery.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QSet>

Q_DECLARE_LOGGING_CATEGORY(lcOutput)

namespace halcyra {

OutputTarget OutputTarget::upnpRenderer(std::shared_ptr<quor::MediaRenderer> renderer)
{
    const quor::RendererDescription &described = renderer->description();
    QString name = described.friendlyName.trimmed();
    // A blank friendly name falls back to the host of the description address.
    if (name.isEmpty())
        name = described.location.host();
    // The UDN is the target id, which is why entries without one are skipped in the merge.
    return {.id = described.udn, .name = std::move(name), .speaker = nullptr, .renderer = std::move(renderer)};
}

QList<OutputTarget> mergeOutputTargets(const QList<OutputTarget> &speakers,
                                       const QList<quor::RendererDescription> &renderers)
{
    QList<OutputTarget> targets = speakers;
    QSet<QString> taken;
    for (const OutputTarget &speaker : speakers)
        taken.insert(QHostAddress(speaker.id).toString());
    QSet<QString> udns;
    for (const quor::RendererDescription &described : renderers) {
        // Sonos devices come from the speaker search, so their renderer entries are ignored here.
        if (described.isSonos || described.udn.isEmpty())
            continue;
        const QString host = QHostAddress(described.location.host()).toString();
        // Host text is normalised through QHostAddress on both sides before comparing, and the
        // first description with a given UDN wins.
        if (taken.contains(host) || udns.contains(described.udn))
            continue;
        udns.insert(described.udn);
        targets.append(OutputTarget::upnpRenderer(std::make_shared<quor::MediaRenderer>(described)));
    }
    return targets;
}

namespace {
template<typename T>
QCoro::Task<T> orEmpty(QCoro::Task<T> search, QString what)
{
    try {
        // A failed search is logged and yields a default-constructed T, an empty list, so the
        // other search's finds still count.
        co_return co_await std::move(search);
    } catch (...) {
        qCDebug(lcOutput).noquote() << what + errorText(std::current_exception());
    }
    co_return T{};
}
} // namespace

QCoro::Task<QList<OutputTarget>> searchNetworkForOutputs(const NetworkInterfaces &interfaces)
{
    // Both start here and listen at the same time (tasks run as soon as they are made).
    auto speakerSearch = orEmpty(searchNetworkForSpeakers(interfaces), QStringLiteral("Speaker search failed: "));
    auto rendererSearch = orEmpty(quor::discoverRenderers(interfaces), QStringLiteral("Renderer search failed: "));
    const QList<OutputTarget> speakers = co_await std::move(speakerSearch);
    const QList<quor::RendererDescription> renderers = co_await std::move(rendererSearch);
    // The speakers keep their order at the front, and the renderers follow in discovery order.
    co_return mergeOutputTargets(speakers, renderers);
}

} // namespace halcyra
