// How a play ends, for every reason: what stops when it does (endPlay), the stopped state
// that stop leaves, and the failures that end a play with a notice.
#include "audio_provider.h"

#include "core/errors.h"
#include "core/logging.h"
#include "platform/platform.h"
#include "playback_notices.h"

namespace halcyra {

void AudioNotifier::endPlay()
{
    supersedePlay();
    m_mirror.reset();
    m_stationTitles.reset();
    cancelRelayReconnect();
    m_relaySource.reset();
    m_recoveryRetry.cancel();
    m_edgeHold.cancel();
    m_mirrorOpening = false;
    m_awaitingOrigin = false;
    m_transportMarker.reset();
}

void AudioNotifier::resetToStopped()
{
    endPlay();
    m_recoveryReset.cancel();
    m_recoveryAttempts = 0;
    m_localPauseTime.reset();
    PlayerState next;
    next.volume = state().volume;
    publish(std::move(next));
}

void AudioNotifier::failPlay(const RadioStation &station, std::exception_ptr error)
{
    // Nothing of a failed play is kept alive: no relay reconnect, no mirror keep-alive, and
    // the local player holds nothing, so no earlier station can be heard again.
    endPlay();
    if (!outputIsSpeaker())
        stopLocalPlayer();
    const QString context = QStringLiteral("Playback failed for ") + station.name + QStringLiteral(": ");
    qCDebug(lcPlayback).noquote() << redactSecrets(context + errorText(error));
    if (Platform &platform = m_registry.platform(); platform.hasCrashReporter())
        platform.crashReporter().captureException(error, context);
    publish(state().copyWith({.status = PlayStatus::stopped, .errorNotice = playbackErrorMessage(error, station.name)}));
}

void AudioNotifier::failAudioOutput(const QString &reason)
{
    // Not the station's fault and not helped by trying again: recovery would only flap
    // between playing and loading and then blame the stream.
    qCWarning(lcPlayback).noquote() << QStringLiteral("Audio output failed: ") + reason;
    endPlay();
    m_recoveryReset.cancel();
    m_recoveryAttempts = 0;
    stopLocalPlayer();
    publish(state().copyWith({.status = PlayStatus::stopped, .errorNotice = audioOutputErrorMessage()}));
}

void AudioNotifier::stopLocalPlayer()
{
    if (!m_player)
        return;
    const bool wasStopping = std::exchange(m_stoppingPlayer, true);
    m_player->stop();
    m_stoppingPlayer = wasStopping;
}

} // namespace halcyra
