#pragma once

#include "quor/src/renderers/cast_format.h"

#include <QString>

#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quor {
class MediaRenderer;
}

namespace halcyra {

// A renderer that fails this many looks in a row is taken to be gone.
inline constexpr int rendererMissesUntilGone = 3;
inline constexpr std::chrono::seconds rendererWatchInterval{1};

// What the now-playing screen says about rewinding while a renderer plays the station: only
// a renderer that takes no HLS is to blame. One that does plays the mirror, or missed it for
// reasons of the service or the account, which the renderer cannot help.
std::optional<QString> rendererRewindNotice(bool rendererTakesHls, const QString &rendererName);
// Whether the renderer's sink names an HLS playlist type, by the rule the choice uses.
bool sinkTakesHls(const QList<quor::ProtocolInfo> &sink);
// The content type an episode's file most likely has, from its address.
QString episodeContentType(const QUrl &address);
// The notices when the app gives the renderer up and plays on this computer again.
QString rendererTakenNotice(const QString &rendererName);
QString rendererGoneNotice(const QString &rendererName);

// Whether the track address a renderer reports is still the one it was given. Renderers
// rewrite addresses (scheme case, a default port, percent-encoding, the order of query
// items), so the parts are compared, not the text. An empty report says nothing either way.
bool rendererStillPlays(const QString &reportedUri, const QUrl &given);

// Stops a renderer that is no longer the output, keeping it alive until it has answered
// (a new search may drop the last other reference meanwhile); a failure is only logged.
QCoro::Task<> stopRendererQuietly(std::shared_ptr<quor::MediaRenderer> renderer);

} // namespace halcyra
