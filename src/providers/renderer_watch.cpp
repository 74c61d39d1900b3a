// Watching a renderer while a play of ours is on it: another controller that gives it a new
// address, or a renderer that stops answering, sends playback back to this computer.
#include "renderer_cast.h"

#include "audio_provider.h"
#include "core/errors.h"
#include "core/start_detached.h"
#include "quor/src/exceptions/quor_exceptions.h"
#include "quor/src/renderers/media_renderer.h"

#include <QPointer>

namespace halcyra {

namespace {
// A fault is the renderer answering; everything else (refused, timed out, a broken reply)
// counts towards it being gone.
bool rendererAnswered(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const quor::QuorUPnPException &) {
        return true;
    } catch (...) {
    }
    return false;
}
} // namespace

QCoro::Task<> stopRendererQuietly(std::shared_ptr<quor::MediaRenderer> renderer)
{
    try {
        co_await renderer->stop();
    } catch (...) {
        qCDebug(lcPlayback).noquote() << QStringLiteral("Stopping the previous renderer failed: ") + errorText(std::current_exception());
    }
}

void AudioNotifier::startRendererWatch(PlayToken token)
{
    m_rendererWatchToken = token;
    m_rendererMisses = 0;
    m_rendererWatch = Scheduler::current().periodic(rendererWatchInterval, [this] { onRendererWatchTick(); });
}

void AudioNotifier::onRendererWatchTick()
{
    std::shared_ptr<quor::MediaRenderer> target = renderer();
    if (m_disposed || !target || !isCurrent(m_rendererWatchToken)) {
        m_rendererWatch.cancel();
        return;
    }
    // One question at a time: a slow renderer does not pile up requests.
    if (m_rendererReading)
        return;
    startDetached(readRendererPosition(std::move(target), m_rendererWatchToken),
                  QStringLiteral("Renderer position read failed: "), lcPlayback());
}

QCoro::Task<> AudioNotifier::readRendererPosition(std::shared_ptr<quor::MediaRenderer> target, PlayToken token)
{
    QPointer<AudioNotifier> self(this);
    m_rendererReading = true;
    std::optional<quor::RendererPosition> position;
    std::exception_ptr failure;
    try {
        position = co_await target->positionInfo();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_rendererReading = false;
    // A reading that lands after a stop, a newer play or a change of output belongs to none.
    if (!isCurrent(token) || renderer() != target)
        co_return;
    if (!position) {
        qCDebug(lcPlayback).noquote() << QStringLiteral("Renderer position not read: ") + errorText(failure);
        if (!rendererAnswered(failure) && ++m_rendererMisses >= rendererMissesUntilGone)
            leaveRenderer(rendererGoneNotice(target->description().friendlyName));
        co_return;
    }
    m_rendererMisses = 0;
    if (m_transportMarker && !rendererStillPlays(position->trackUri, QUrl(*m_transportMarker, QUrl::StrictMode))) {
        leaveRenderer(rendererTakenNotice(target->description().friendlyName));
        co_return;
    }
    publishRendererPosition(position->relTime, position->trackDuration);
}

void AudioNotifier::leaveRenderer(const QString &notice)
{
    qCInfo(lcPlayback).noquote() << QStringLiteral("Leaving the renderer: ") + notice;
    // The renderer is not told anything: it is someone else's now, or not there.
    endPlay();
    m_rendererWatch.cancel();
    m_localPauseTime.reset();
    PlayerState next = state().copyWith({.status = PlayStatus::stopped, .errorNotice = notice});
    next.rewindNotice.reset();
    publish(std::move(next));
    // Stopped first, so the change of output starts nothing on this computer by itself.
    if (m_output)
        m_output->selectTarget(OutputTarget::local());
}

} // namespace halcyra
