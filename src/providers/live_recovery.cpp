// Live recovery of the playback engine: a live stream that ends or breaks by itself is
// started again after a growing pause, and given up with a notice when it keeps dropping.
#include "audio_provider.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/start_detached.h"
#include "playback_notices.h"

#include <array>

namespace halcyra {

using namespace std::chrono_literals;

namespace {
constexpr std::array<std::chrono::seconds, 6> recoveryDelays{2s, 3s, 5s, 8s, 13s, 21s};
// Playing this long without a break forgives the earlier attempts.
constexpr std::chrono::seconds stablePlayback{20};
} // namespace

void AudioNotifier::recoverLiveRadio()
{
    if (!state().isLiveRadio()) {
        publish(state().copyWith({.status = PlayStatus::stopped}));
        return;
    }
    m_recoveryReset.cancel();
    // Nothing plays while the stream is brought back; the check of the other devices starts
    // again when it plays.
    stopTakeoverTimer();
    const RadioStation station = *state().station;
    if (m_recoveryAttempts < int(recoveryDelays.size())) {
        const auto wait = recoveryDelays[size_t(m_recoveryAttempts)];
        ++m_recoveryAttempts;
        publish(state().copyWith({.status = PlayStatus::loading}));
        m_recoveryRetry = Scheduler::current().singleShot(wait, [this, uuid = station.stationuuid] {
            onRecoveryRetryDue(uuid);
        });
        return;
    }
    m_recoveryAttempts = 0;
    qCDebug(lcPlayback).noquote() << QStringLiteral("live recovery exhausted for ") + station.name;
    // Given up: nothing of the play may go on (keep-alive, stall watch, station titles).
    endPlay();
    if (!outputIsSpeaker())
        stopLocalPlayer();
    publish(state().copyWith({.status = PlayStatus::stopped, .errorNotice = liveRecoveryExhaustedMessage(station.name)}));
}

void AudioNotifier::onRecoveryRetryDue(const QString &stationuuid)
{
    // The listener may have chosen another station, paused or stopped meanwhile.
    if (m_disposed || !state().station || state().station->stationuuid != stationuuid)
        return;
    if (state().status == PlayStatus::paused || state().status == PlayStatus::stopped)
        return;
    startDetached(startPlay(*state().station, stationContext(), PlayOrigin::recovery), QStringLiteral("Live recovery failed: "),
                  lcPlayback());
}

void AudioNotifier::failRecoveryAttempt(const RadioStation &station, std::exception_ptr error)
{
    // Not a failed play but a failed attempt: the station is still down, so the back-off
    // goes on, and only its end gives a notice.
    qCDebug(lcPlayback).noquote() << redactSecrets(QStringLiteral("Live recovery attempt failed for ") + station.name
                                                   + QStringLiteral(": ") + errorText(error));
    endPlay();
    if (!outputIsSpeaker())
        stopLocalPlayer();
    // A pause meanwhile holds: resume opens the station again.
    if (state().status == PlayStatus::paused || m_localPauseTime) {
        publish(state().copyWith({.status = PlayStatus::paused}));
        return;
    }
    recoverLiveRadio();
}

void AudioNotifier::armLiveRecoverReset()
{
    m_recoveryReset.cancel();
    if (m_recoveryAttempts != 0)
        m_recoveryReset = Scheduler::current().singleShot(stablePlayback, [this] { m_recoveryAttempts = 0; });
}

} // namespace halcyra
