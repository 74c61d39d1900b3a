// Playing an episode on a generic UPnP renderer: its web address with a description the
// renderer can show, then the saved place, and the position followed while it plays.
#include "renderer_cast.h"

#include "audio_provider.h"
#include "core/errors.h"
#include "core/start_detached.h"
#include "quor/src/renderers/media_renderer.h"
#include "quor/src/renderers/renderer_didl.h"
#include "sonos_cast.h"

#include <QPointer>

namespace halcyra {

QString episodeContentType(const QUrl &address)
{
    const QString path = address.path().toLower();
    if (path.endsWith(u".m4a") || path.endsWith(u".mp4") || path.endsWith(u".aac"))
        return QStringLiteral("audio/mp4");
    if (path.endsWith(u".ogg") || path.endsWith(u".oga") || path.endsWith(u".opus"))
        return QStringLiteral("audio/ogg");
    if (path.endsWith(u".flac"))
        return QStringLiteral("audio/flac");
    if (path.endsWith(u".wav"))
        return QStringLiteral("audio/wav");
    // Podcast feeds are MP3 far more often than not, with or without the extension.
    return QStringLiteral("audio/mpeg");
}

QCoro::Task<> AudioNotifier::playEpisodeOnRenderer(std::shared_ptr<quor::MediaRenderer> target, PodcastEpisode episode,
                                                   std::chrono::seconds start, PlayToken token)
{
    QPointer<AudioNotifier> self(this);
    const QList<quor::ProtocolInfo> sink = co_await target->sinkProtocols();
    if (!self || !isCurrent(token))
        co_return;
    // The renderer fetches the episode by itself: the web address, never a file of this computer.
    const QUrl address(episode.audioUrl, QUrl::StrictMode);
    const std::optional<QString> protocolInfo = quor::fileProtocolInfo(sink, episodeContentType(address));
    if (!protocolInfo)
        throw SonosCastUnavailableException(QStringLiteral("The renderer lists no format this episode comes in"));
    const QString metadata = quor::rendererDidl({.title = episode.title,
                                                 .station = state().show ? state().show->title : QString(),
                                                 .artworkUrl = QUrl(episode.imageUrl, QUrl::StrictMode),
                                                 .url = address,
                                                 .protocolInfo = *protocolInfo,
                                                 .isBroadcast = false});
    const QString sent = address.toString(QUrl::FullyEncoded);
    co_await target->setTransportUri(sent, metadata);
    if (!self || !isCurrent(token))
        co_return;
    co_await target->play();
    if (!self || !isCurrent(token))
        co_return;
    m_transportMarker = sent;
    co_await target->setVolume(speakerVolume(state().volume));
    if (!self || !isCurrent(token))
        co_return;
    if (start > std::chrono::seconds{0}) {
        try {
            co_await target->seek(formatHms(start));
        } catch (...) {
            qCDebug(lcPlayback).noquote() << QStringLiteral("Renderer seek failed: ") + errorText(std::current_exception());
        }
        if (!self || !isCurrent(token))
            co_return;
    }
    publish(state().copyWith({.status = PlayStatus::playing}));
    startRendererWatch(token);
}

void AudioNotifier::seekRenderer(std::shared_ptr<quor::MediaRenderer> target, std::chrono::milliseconds position)
{
    // Live radio on a renderer has no window to move in.
    if (!state().isOnDemand())
        return;
    startDetached(target->seek(formatHms(position)), QStringLiteral("Renderer seek failed: "), lcPlayback());
}

void AudioNotifier::publishRendererPosition(const QString &relTime, const QString &trackDuration)
{
    if (!state().isOnDemand())
        return;
    const std::optional<std::chrono::seconds> position = parseHms(relTime);
    if (!position)
        return;
    const std::optional<std::chrono::seconds> duration = parseHms(trackDuration);
    // A renderer that does not know the length says 0:00:00: the length known so far stays.
    if (duration && *duration >= std::chrono::seconds(1))
        publish(state().copyWith({.position = *position, .duration = *duration}));
    else
        publish(state().copyWith({.position = *position}));
}

} // namespace halcyra
