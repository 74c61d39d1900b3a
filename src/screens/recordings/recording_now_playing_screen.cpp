/*
 * Mirrors the recording that the shared audio engine reports, for the full-screen player.
 * setRegistry replaces any earlier engine connection with one to the engine's state changes and
 * refreshes at once; update copies the engine's recording and emits changed only when it differs,
 * and closeRequested only when a recording gave way to none.
 */
#include "recording_now_playing_screen.h"

#include "recording_rules.h"

#include "core/registry.h"
#include "providers/audio_provider.h"

namespace halcyra {

RecordingNowPlayingController::RecordingNowPlayingController(QObject *parent)
    : QObject(parent)
{
    setRegistry(Registry::instance());
}

RecordingNowPlayingController::~RecordingNowPlayingController()
{
    disconnect(m_connection);
}

void RecordingNowPlayingController::setRegistry(Registry *registry)
{
    disconnect(m_connection);
    m_audio = registry ? registry->read(audioPlayerProvider) : nullptr;
    if (m_audio)
        m_connection = connect(m_audio.get(), &NotifierBase::stateChanged, this, &RecordingNowPlayingController::update);
    update();
}

void RecordingNowPlayingController::update()
{
    const bool had = m_recording.has_value();
    // Without an engine this counts as no recording. Equal values return early, so engine ticks
    // that keep the same recording emit nothing.
    std::optional<Recording> next = m_audio ? m_audio->state().recording : std::nullopt;
    if (next == m_recording)
        return;
    m_recording = std::move(next);
    Q_EMIT changed();
    // Only a change from a recording to none asks to close, so a screen opened while nothing plays
    // stays open.
    if (had && !m_recording)
        Q_EMIT closeRequested();
}

QString RecordingNowPlayingController::title() const
{
    return m_recording ? m_recording->displayTitle() : QString();
}

QString RecordingNowPlayingController::subtitle() const
{
    // The station shows here only when the track has its own title.
    return m_recording && !m_recording->trackTitle.isEmpty() ? m_recording->stationName : QString();
}

QString RecordingNowPlayingController::detailLine() const
{
    return m_recording ? recordingDetailLine(*m_recording) : QString();
}

} // namespace halcyra
