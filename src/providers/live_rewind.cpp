// Rewinding live radio on this computer: while a station plays through the service's HLS
// mirror, the window and the place in it follow the mirror's playlist. The player keeps
// what it read in its cache, so a place after the segment it opened first is a seek; an
// older place is reached by opening the playlist again from an older segment.
#include "audio_provider.h"

#include "core/errors.h"
#include "core/start_detached.h"

#include <QPointer>

#include <cmath>

namespace halcyra {

using namespace std::chrono_literals;

namespace {
// Closer than this to the start of the segment opened, a seek is not worth it.
constexpr auto smallestSeek = 500ms;
// What the player surely still holds behind the place it plays: its cache keeps 4 MiB
// behind, two minutes of even a 256 kbit/s stream. Further back means opening again.
constexpr auto surelyHeldBehind = 120s;
} // namespace

bool AudioNotifier::mirrorWindowActive() const
{
    return m_mirror && state().liveSeekable && m_mirror->window().hasWindow();
}

void AudioNotifier::onLiveSegment(const QUrl &segment)
{
    if (!std::exchange(m_awaitingOrigin, false) || !m_mirror)
        return;
    m_mirror->window().setPlayerOrigin(segment);
    publishLiveWindow();
}

void AudioNotifier::onMirrorPlaylist(const HlsMediaPlaylist &playlist)
{
    if (m_disposed || !m_mirror)
        return;
    // On a speaker the window is all that counts; the speaker keeps its own place in it.
    if (state().sonosDvrActive) {
        if (const double window = playlist.totalSec(); window > 0)
            publish(state().copyWith({.sonosDvrWindowSec = int(std::lround(window))}));
        return;
    }
    m_mirror->window().update(playlist);
    if (const std::optional<double> edge = m_mirror->window().liveEdgeSec(); edge && !playlist.segments.isEmpty())
        m_mirror->titles().edgeRead(*edge, playlist.segments.last().durationSec, Scheduler::current().elapsed());
    publishLiveWindow();
}

void AudioNotifier::playFromMirror(PlayToken token)
{
    m_edgeHold.cancel();
    // Paused while it opened: it stays paused.
    if (!std::exchange(m_mirrorOpening, false))
        return;
    if (!m_mirror || !m_mirror->window().originIsNewest()) {
        m_player->play();
        return;
    }
    qCDebug(lcPlayback) << "Opened at the mirror's live edge; playing in" << liveEdgeCushion.count() << "s";
    m_edgeHold = Scheduler::current().singleShot(liveEdgeCushion, [this, token] {
        if (isCurrent(token))
            m_player->play();
    });
}

void AudioNotifier::publishLiveWindow()
{
    if (ignoresPlayerEvents() || !mirrorWindowActive())
        return;
    const LiveWindow &window = m_mirror->window();
    const std::optional<std::chrono::milliseconds> place = window.windowPosition(m_player->position());
    publish(state().copyWith({.position = place, .duration = window.length()}));
    publishTitleAtPlayhead();
}

void AudioNotifier::seekInLiveWindow(std::chrono::milliseconds position)
{
    const std::optional<LiveWindow::Target> target = m_mirror->window().targetFor(position, m_player->position() - surelyHeldBehind);
    if (!target)
        return;
    if (target->playerPosition) {
        m_player->seek(*target->playerPosition);
        return;
    }
    startDetached(reopenInWindow(*target, currentPlay()), QStringLiteral("Live window move failed: "), lcPlayback());
}

QCoro::Task<> AudioNotifier::reopenInWindow(LiveWindow::Target target, PlayToken token)
{
    QPointer<AudioNotifier> self(this);
    m_mirror->window().clearOrigin();
    m_awaitingOrigin = true;
    // Whether it then plays follows the listener's play or pause, as before the move.
    auto opening = m_player->open(m_mirror->playlist(), {.live = true,
                                                      .timeLimit = liveOpenTimeLimit,
                                                      .startAt = std::nullopt,
                                                      .liveStartIndex = target.liveStartIndex,
                                                      .refillBeforeResume = mirrorRefill});
    try {
        co_await std::move(opening);
    } catch (...) {
        // A reopen that fails leaves nothing open: live recovery takes it from there.
        qCDebug(lcPlayback).noquote() << QStringLiteral("Live window reopen failed: ") + errorText(std::current_exception());
        co_return;
    }
    if (!self || !isCurrent(token) || !m_mirror)
        co_return;
    if (const auto at = m_mirror->window().playerPositionAt(target.timeLineSec); at && *at >= smallestSeek)
        m_player->seek(*at);
}

} // namespace halcyra
