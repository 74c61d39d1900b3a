// What the local player reports, turned into the published state (ignored while a speaker
// plays).
#include "audio_provider.h"

namespace halcyra {

namespace {
using ProcessingState = AudioPlayer::ProcessingState;
} // namespace

void AudioNotifier::onPlayerState(ProcessingState processing, bool playing)
{
    if (ignoresPlayerEvents() || m_stoppingPlayer)
        return;
    if (state().isOnDemand() && (processing == ProcessingState::Completed || processing == ProcessingState::Idle)) {
        // An open that fails ends idle; the play handles that as the open's outcome.
        if (processing == ProcessingState::Idle && m_localOpenOf && isCurrent(*m_localOpenOf))
            return;
        onOnDemandEnded(processing == ProcessingState::Completed);
        return;
    }
    if (processing == ProcessingState::Loading || processing == ProcessingState::Buffering) {
        publish(state().copyWith({.status = PlayStatus::loading}));
    } else if (processing == ProcessingState::Ready && playing) {
        publish(state().copyWith({.status = PlayStatus::playing}));
        startTakeoverTimer();
        armLiveRecoverReset();
    } else if (processing == ProcessingState::Ready) {
        // Opened through the mirror or held at its live edge, the play is still on its way.
        const bool playComing = m_mirrorOpening || m_edgeHold.isActive();
        publish(state().copyWith({.status = playComing ? PlayStatus::loading : PlayStatus::paused}));
    } else if (state().status == PlayStatus::paused || state().status == PlayStatus::stopped) {
        publish(state().copyWith({.status = PlayStatus::stopped}));
    } else if (playing) {
        // Nothing open yet but playing wanted (a player whose module is still to load, or
        // failed to): no stream was lost, the open's own outcome decides.
        return;
    } else if (m_localOpenOf && isCurrent(*m_localOpenOf)) {
        // An open that fails ends idle; the play handles that as the open's outcome.
        return;
    } else {
        // The stream ended or broke by itself: not an error, it is brought back.
        recoverLiveRadio();
    }
}

void AudioNotifier::onPlayerPosition(std::chrono::milliseconds position)
{
    if (ignoresPlayerEvents())
        return;
    if (state().isOnDemand()) {
        publish(state().copyWith({.position = position}));
        return;
    }
    if (!state().isLiveRadio())
        return;
    // Through the mirror the place in the window is what counts, not the player's own count.
    if (mirrorWindowActive())
        publishLiveWindow();
    else
        publish(state().copyWith({.position = position}));
}

void AudioNotifier::onPlayerDuration(std::optional<std::chrono::milliseconds> duration)
{
    if (!ignoresPlayerEvents() && duration && (state().isOnDemand() || (state().isLiveRadio() && !mirrorWindowActive())))
        publish(state().copyWith({.duration = duration}));
}

void AudioNotifier::onStreamTitle(const QString &title)
{
    // An empty title (between tracks, or a stream without titles) keeps the one shown.
    if (ignoresPlayerEvents() || title.trimmed().isEmpty() || !state().isLiveRadio())
        return;
    publish(state().copyWith({.streamTitle = title}));
}

} // namespace halcyra
