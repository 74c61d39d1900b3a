// The editor's own player controls: play and pause, seeking and scrubbing, the zoomed view
// and the volume, on the app's one playback engine.
#include "recording_edit_screen.h"

#include "recording_rules.h"

#include "core/start_detached.h"
#include "providers/audio_provider.h"

#include <algorithm>
#include <cmath>

namespace halcyra {

namespace {
// A pause this close to the end counts as the end of playback.
constexpr double editorEndSlackSeconds = 0.3;

// Rounds to the nearest millisecond: 2.5 s gives 2500 ms and 0.0007 s gives 1 ms.
std::chrono::milliseconds wholeMilliseconds(double seconds)
{
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

// No position counts as 0 s; 1500 ms gives 1.5.
double engineSeconds(const std::optional<std::chrono::milliseconds> &position)
{
    return position ? double(position->count()) / 1000 : 0;
}
} // namespace

void RecordingEditController::watchPlayback()
{
    // Drops the earlier connection first, so calling this again never leaves two handlers running.
    disconnect(m_playbackConnection);
    if (!m_audio)
        return;
    m_playbackConnection = connect(m_audio.get(), &NotifierBase::stateChanged, this, [this] { onPlayback(m_audio->state()); });
}

void RecordingEditController::onPlayback(const PlayerState &state)
{
    if (m_playing) {
        const double position = engineSeconds(state.position);
        // An engine stop ends playback, and so does a pause within 0.3 s of the end. With total
        // 120, a pause at 119.8 is at or past 119.7, so the playhead parks at 119.8 and play/pause
        // shows play again.
        const bool ended = state.status == PlayStatus::stopped
                || (state.status == PlayStatus::paused && m_total && position >= *m_total - editorEndSlackSeconds);
        if (ended) {
            m_playing = false;
            m_pausedAt = position;
            Q_EMIT trimChanged();
        }
    }
    // Emitted on every engine state change, so the playhead follows the engine even when nothing
    // else changed.
    Q_EMIT headChanged();
}

double RecordingEditController::headPosition() const
{
    const double engine = m_audio ? engineSeconds(m_audio->state().position) : 0;
    if (m_playing)
        return engine;
    // While stopped, the remembered pause point wins over the engine, which may not have reached a
    // seek yet.
    return m_pausedAt.value_or(engine);
}

double RecordingEditController::volume() const
{
    return m_audio ? m_audio->state().volume : 0;
}

double RecordingEditController::fineHandle() const
{
    const double edited = m_fineTuneEnd ? m_trimEnd : m_trimStart;
    // Keeps the handle inside the zoomed window; the max keeps clamp's upper bound from falling
    // below its lower one.
    return std::clamp(edited, m_fineWindowStart, std::max(m_fineWindowStart, m_fineWindowEnd));
}

QString RecordingEditController::fineTuneTitle() const
{
    return m_fineTuneEnd ? QStringLiteral("Fine-tune end") : QStringLiteral("Fine-tune start");
}

void RecordingEditController::setFineHandle(double seconds)
{
    if (!m_fineTuneOpen)
        return;
    if (m_fineTuneEnd)
        moveTrimEnd(seconds);
    else
        moveTrimStart(seconds);
}

QCoro::Task<> RecordingEditController::seekTo(double seconds)
{
    if (!m_audio || !std::isfinite(seconds))
        co_return;
    // Clamps to [0, total]: with total 100, skipping 15 s from 95 lands on 100. The shared_ptr
    // copy keeps the engine reachable across the await even if the controller goes away.
    const double target = std::clamp(seconds, 0.0, std::max(0.0, total()));
    std::shared_ptr<AudioNotifier> audio = m_audio;
    audio->seek(wholeMilliseconds(target));
    if (!m_playing) {
        // Sets the paused point before awaiting, so the head shows the target at once.
        m_pausedAt = target;
        Q_EMIT headChanged();
        co_await audio->pause();
    }
}

void RecordingEditController::scrub(double seconds)
{
    // Only the shown position moves; no seek happens until commitScrub.
    m_scrubPosition = seconds;
    Q_EMIT trimChanged();
}

void RecordingEditController::commitScrub(double seconds)
{
    const auto commit = [](QPointer<RecordingEditController> self, double at) -> QCoro::Task<> {
        self->m_scrubPosition = at;
        Q_EMIT self->trimChanged();
        co_await self->seekTo(at);
        // The dragged time stays on show until the seek has finished, and it is cleared only if
        // the screen is still open.
        if (self && !self->m_left) {
            self->m_scrubPosition.reset();
            Q_EMIT self->trimChanged();
        }
    };
    startDetached(commit(QPointer<RecordingEditController>(this), seconds), QStringLiteral("Seeking failed: "));
}

void RecordingEditController::togglePlay()
{
    startDetached(togglePlayNow(), QStringLiteral("Playing the recording failed: "));
}

QCoro::Task<> RecordingEditController::togglePlayNow()
{
    if (!m_audio)
        co_return;
    std::shared_ptr<AudioNotifier> audio = m_audio;
    if (m_playing) {
        const double position = engineSeconds(audio->state().position);
        m_playing = false;
        // A pause during a drag keeps the dragged time, not the engine's.
        m_pausedAt = m_scrubPosition.value_or(position);
        Q_EMIT trimChanged();
        Q_EMIT headChanged();
        co_await audio->pause();
        co_return;
    }
    const std::optional<double> remembered = m_pausedAt;
    m_playing = true;
    m_pausedAt.reset();
    Q_EMIT trimChanged();
    // Resumes from the remembered point, so seeks made while paused take effect.
    if (remembered)
        audio->seek(wholeMilliseconds(*remembered));
    co_await audio->pause();
    co_await audio->resume();
}

void RecordingEditController::skip(int direction)
{
    if (!m_audio)
        return;
    const double from = engineSeconds(m_audio->state().position);
    // Counts from the engine position, 1 s in the zoomed view and 15 s otherwise.
    startDetached(seekTo(from + (direction < 0 ? -skipStep() : skipStep())), QStringLiteral("Seeking failed: "));
}

void RecordingEditController::openFineTune(bool endSide)
{
    startDetached(openFineTuneNow(endSide), QStringLiteral("Opening the fine-tune view failed: "));
}

QCoro::Task<> RecordingEditController::openFineTuneNow(bool endSide)
{
    if (!m_total || !m_audio)
        co_return;
    // The window centres on the end being edited; without one, nothing changes.
    const std::optional<FineTuneWindow> window = fineTuneWindow(endSide ? m_trimEnd : m_trimStart, *m_total);
    if (!window)
        co_return;
    QPointer<RecordingEditController> self(this);
    std::shared_ptr<AudioNotifier> audio = m_audio;
    m_playing = false;
    Q_EMIT trimChanged();
    co_await audio->pause();
    // After each await the controller may be gone or left, and the fields are set only once the
    // seek is done.
    if (!self || self->m_left)
        co_return;
    co_await self->seekTo(window->start);
    if (!self || self->m_left)
        co_return;
    self->m_fineTuneOpen = true;
    self->m_fineTuneEnd = endSide;
    self->m_fineWindowStart = window->start;
    self->m_fineWindowEnd = window->end;
    Q_EMIT self->trimChanged();
}

void RecordingEditController::closeFineTune()
{
    const auto close = [](QPointer<RecordingEditController> self, std::shared_ptr<AudioNotifier> audio) -> QCoro::Task<> {
        // Remembers where playback was so the next play resumes there.
        if (self->m_playing)
            self->m_pausedAt = engineSeconds(audio->state().position);
        self->m_playing = false;
        Q_EMIT self->trimChanged();
        co_await audio->pause();
        if (self && !self->m_left) {
            self->m_fineTuneOpen = false;
            Q_EMIT self->trimChanged();
        }
    };
    if (m_audio)
        startDetached(close(QPointer<RecordingEditController>(this), m_audio), QStringLiteral("Pausing failed: "));
}

void RecordingEditController::toggleMute()
{
    // Unmuting always goes to 0.33, not to the level before muting.
    setVolume(volume() == 0 ? 0.33 : 0);
}

void RecordingEditController::setVolume(double value)
{
    // Non-finite values are ignored and others are clamped to [0, 1].
    if (m_audio && std::isfinite(value))
        startDetached(m_audio->setVolume(std::clamp(value, 0.0, 1.0)), QStringLiteral("Setting the volume failed: "));
}

void RecordingEditController::leave()
{
    // Runs once; m_left also makes pending steps skip their changes.
    if (m_left)
        return;
    m_left = true;
    if (m_audio)
        startDetached(m_audio->stop(), QStringLiteral("Stopping failed: "));
}

} // namespace halcyra
