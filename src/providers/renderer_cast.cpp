// Playing live radio on a generic UPnP renderer: what it can play is asked once, then it gets
// the service's mirror when it takes HLS, else a progressive stream in the station's codec;
// and the renderer's side of pause, resume, volume and stop.
#include "renderer_cast.h"

#include "audio_provider.h"
#include "core/errors.h"
#include "core/logging.h"
#include "live_transport.h"
#include "proxy_api_provider.h"
#include "quor/src/renderers/media_renderer.h"
#include "quor/src/renderers/renderer_didl.h"
#include "sonos_cast.h"

#include <QPointer>

namespace halcyra {

std::shared_ptr<quor::MediaRenderer> AudioNotifier::renderer() const
{
    return m_output ? m_output->state().activeTarget.renderer : nullptr;
}

QCoro::Task<> AudioNotifier::playOnRenderer(RadioStation station, PlayToken token)
{
    QPointer<AudioNotifier> self(this);
    std::shared_ptr<quor::MediaRenderer> target = renderer();
    if (!target)
        co_return;
    publish(state().copyWith({.liveSeekable = false}));
    const QList<quor::ProtocolInfo> sink = co_await target->sinkProtocols();
    if (!self || !isCurrent(token))
        co_return;

    const QString start = station.playUrl();
    quor::LiveSources sources{.mirrorPlaylist = {}, .relay = QUrl(start, QUrl::StrictMode), .codec = station.codec};
    if (liveTransport() == LiveTransport::hls) {
        const std::optional<QString> streamToken = co_await ensureFreshStreamToken();
        if (!self || !isCurrent(token))
            co_return;
        if (streamToken && sinkTakesHls(sink)) {
            std::shared_ptr<ProxyApi> api = m_registry.read(proxyApiProvider);
            try {
                const HlsStartReply mirror = co_await api->hlsStart(*streamToken, start);
                if (!self || !isCurrent(token))
                    co_return;
                startMirrorSession(mirror.stationKey, mirror.playlistUrl);
                sources.mirrorPlaylist = mirror.playlistUrl;
            } catch (...) {
                if (!self || !isCurrent(token))
                    co_return;
                qCDebug(lcPlayback).noquote() << redactSecrets(QStringLiteral("HLS start failed for ") + station.name
                                                               + QStringLiteral(", the renderer gets the relay: ")
                                                               + errorText(std::current_exception()));
            }
        }
        // The relay takes any station, plain http included, in its own codec.
        if (streamToken && !sources.mirrorPlaylist)
            sources.relay = m_registry.read(proxyApiProvider)->relayUrl(*streamToken, start);
    }
    const std::optional<quor::LiveCastChoice> choice = quor::chooseLiveCast(sink, sources);
    if (!choice)
        throw SonosCastUnavailableException(QStringLiteral("The renderer lists no format this station comes in"));
    if (choice->kind != quor::LiveCastKind::mirror)
        m_mirror.reset();

    const QString metadata = quor::rendererDidl({.title = station.name,
                                                 .station = station.name,
                                                 .artworkUrl = QUrl(station.favicon, QUrl::StrictMode),
                                                 .url = choice->url,
                                                 .protocolInfo = choice->protocolInfo,
                                                 .isBroadcast = true});
    const QString address = choice->url.toString(QUrl::FullyEncoded);
    co_await target->setTransportUri(address, metadata);
    // Taken, then started only if nobody stopped or moved the play meanwhile.
    if (!self || !isCurrent(token))
        co_return;
    co_await target->play();
    if (!self || !isCurrent(token))
        co_return;
    m_transportMarker = address;
    co_await target->setVolume(speakerVolume(state().volume));
    if (!self || !isCurrent(token))
        co_return;
    publish(state().copyWith({.status = PlayStatus::playing,
                              .rewindNotice = rendererRewindNotice(sinkTakesHls(sink), target->description().friendlyName)}));
    startRendererWatch(token);
    startStationTitles(start);
    registerClick(station.stationuuid);
}

QCoro::Task<> AudioNotifier::pauseRenderer(std::shared_ptr<quor::MediaRenderer> target)
{
    QPointer<AudioNotifier> self(this);
    if (state().status == PlayStatus::loading) {
        // Not started there yet: the cast is abandoned rather than paused, and resume casts again.
        endPlay();
        const PlayToken token = currentPlay();
        co_await target->stop();
        if (self && isCurrent(token))
            publish(state().copyWith({.status = PlayStatus::paused}));
        co_return;
    }
    const PlayToken token = currentPlay();
    co_await target->pause();
    if (self && isCurrent(token))
        publish(state().copyWith({.status = PlayStatus::paused}));
}

QCoro::Task<> AudioNotifier::resumeRenderer(std::shared_ptr<quor::MediaRenderer> target)
{
    QPointer<AudioNotifier> self(this);
    const PlayToken token = currentPlay();
    // Nothing of ours on the renderer (a cast abandoned, or stopped by a change of output):
    // the station is cast again.
    if (state().isLiveRadio() && (state().status == PlayStatus::stopped || !m_transportMarker)) {
        RadioStation station = *state().station;
        QList<RadioStation> context = stationContext();
        co_await play(std::move(station), std::move(context));
        co_return;
    }
    co_await target->play();
    if (self && isCurrent(token))
        publish(state().copyWith({.status = PlayStatus::playing}));
}

QCoro::Task<> AudioNotifier::stopRenderer(std::shared_ptr<quor::MediaRenderer> target)
{
    QPointer<AudioNotifier> self(this);
    // Before anything is sent: a cast still on its way sends and publishes nothing more.
    supersedePlay();
    const PlayToken token = currentPlay();
    m_rendererWatch.cancel();
    co_await target->stop();
    // A newer play meanwhile is not undone by this stop's reset.
    if (!self || !isCurrent(token))
        co_return;
    resetToStopped();
}

QCoro::Task<> AudioNotifier::setRendererVolume(std::shared_ptr<quor::MediaRenderer> target, double volume)
{
    QPointer<AudioNotifier> self(this);
    const PlayToken token = currentPlay();
    co_await target->setVolume(speakerVolume(volume));
    if (self && isCurrent(token))
        publish(state().copyWith({.volume = volume}));
}

} // namespace halcyra
