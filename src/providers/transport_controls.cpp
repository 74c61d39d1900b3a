// The listener's controls on what plays: pause, resume, stop, seek and volume, here or on
// the speaker.
#include "audio_provider.h"

#include "quor/src/core/quor.h"
#include "core/start_detached.h"
#include "sonos_cast.h"

#include <QPointer>

#include <algorithm>

namespace halcyra {

QCoro::Task<> AudioNotifier::pause()
{
    if (m_disposed)
        co_return;
    // The place paused at reaches the service at once (not waited for).
    if (state().episode)
        startDetached(saveEpisodePosition(), QStringLiteral("Episode position not saved: "), lcPlayback());
    QPointer<AudioNotifier> self(this);
    if (quor::Quor *target = speaker()) {
        co_await pauseSpeaker(target);
        if (self)
            reportPaused();
        co_return;
    }
    if (auto target = renderer()) {
        co_await pauseRenderer(std::move(target));
        if (self)
            reportPaused();
        co_return;
    }
    m_player->pause();
    // A play still to come through the mirror does not come; held at the live edge, the
    // player is ready, so only this tells that it is paused.
    m_mirrorOpening = false;
    if (m_edgeHold.isActive()) {
        m_edgeHold.cancel();
        publish(state().copyWith({.status = PlayStatus::paused}));
    }
    // Only live radio goes stale while paused; see resume().
    m_localPauseTime = state().isLiveRadio() ? std::optional(Scheduler::current().elapsed()) : std::nullopt;
    // With nothing open (a dropped stream waiting for its retry) no player event follows,
    // yet the pause must hold: the retry leaves a paused station alone.
    if (state().isLiveRadio() && state().status == PlayStatus::loading && hasNothingOpen())
        publish(state().copyWith({.status = PlayStatus::paused}));
    reportPaused();
}

QCoro::Task<> AudioNotifier::resume()
{
    if (m_disposed)
        co_return;
    QPointer<AudioNotifier> self(this);
    if (quor::Quor *target = speaker()) {
        co_await resumeSpeaker(target);
        if (self)
            reportPlayStarted();
        co_return;
    }
    if (auto target = renderer()) {
        co_await resumeRenderer(std::move(target));
        if (self)
            reportPlayStarted();
        co_return;
    }
    const auto pausedAt = std::exchange(m_localPauseTime, std::nullopt);
    const bool stale = pausedAt && Scheduler::current().elapsed() - *pausedAt >= staleLivePause;
    if (state().isLiveRadio() && (stale || hasNothingOpen())) {
        // The buffer is long out of date (or gone): live radio resumes at live, never
        // minutes behind.
        co_await play(*state().station, stationContext());
        co_return;
    }
    m_edgeHold.cancel();
    m_player->play();
    reportPlayStarted();
}

QCoro::Task<> AudioNotifier::stop()
{
    if (m_disposed)
        co_return;
    // The episode's place and the now-playing report leave now, each taking what it sends
    // from the state before anything is cleared; the output stops without waiting for the
    // service (Stop silences at once), and stop ends once both are answered.
    std::optional<QCoro::Task<>> placeSaved;
    if (state().episode) {
        placeSaved.emplace(saveEpisodePosition());
        stopEpisodeSave();
    }
    stopTakeoverTimer();
    QCoro::Task<> report = reportNowPlaying(false);
    if (quor::Quor *target = speaker()) {
        // Reset only once the speaker has stopped: a failure leaves everything as it was.
        co_await stopSpeaker(target);
    } else if (auto target = renderer()) {
        co_await stopRenderer(std::move(target));
    } else {
        stopSonosPolling();
        resetToStopped();
        stopLocalPlayer();
    }
    if (placeSaved)
        co_await std::move(*placeSaved);
    co_await std::move(report);
}

void AudioNotifier::seek(std::chrono::milliseconds position)
{
    if (m_disposed || !(state().liveDvrAvailable() || state().isOnDemand()))
        return;
    if (quor::Quor *target = speaker()) {
        seekSpeaker(target, position);
        return;
    }
    if (auto target = renderer()) {
        seekRenderer(std::move(target), position);
        return;
    }
    if (mirrorWindowActive()) {
        seekInLiveWindow(position);
        return;
    }
    m_player->seek(position);
}

QCoro::Task<> AudioNotifier::setVolume(double volume)
{
    if (m_disposed)
        co_return;
    const double clamped = std::clamp(volume, 0.0, 1.0);
    if (quor::Quor *target = speaker()) {
        co_await setSpeakerVolume(target, clamped);
        co_return;
    }
    if (auto target = renderer()) {
        co_await setRendererVolume(std::move(target), clamped);
        co_return;
    }
    m_player->setVolume(clamped);
    publish(state().copyWith({.volume = clamped}));
}

QCoro::Task<> AudioNotifier::setSpeakerVolume(quor::Quor *target, double volume)
{
    QPointer<AudioNotifier> self(this);
    const PlayToken token = currentPlay();
    co_await target->setVolume(speakerVolume(volume));
    if (self && isCurrent(token))
        publish(state().copyWith({.volume = volume}));
}

} // namespace halcyra
