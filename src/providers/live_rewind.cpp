// Rewinding live radio on this computer: while a station plays through the service's HLS
// mirror, the window and the place in it follow the mirror's playlist. The player keeps
// what it read in its cache, so a place after the segment it opened first is a seek; an
// older place is reached by opening the playlist again from an older segment.
#include "audio_provider.h"

#include "core/errors.h"
#include "core/start_detached.h"

#include <QPointer>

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
    return m_hlsPlaylistUrl && state().liveSeekable && m_liveWindow.hasWindow();
}

void AudioNotifier::onLiveSegment(const QUrl &segment)
{
    if (!std::exchange(m_awaitingOrigin, false) || !m_hlsPlaylistUrl)
        return;
    m_liveWindow.setPlayerOrigin(segment);
    publishLiveWindow();
}

void AudioNotifier::onMirrorPlaylist(const QByteArray &body, const QUrl &address)
{
    if (m_disposed || !m_hlsPlaylistUrl || address != *m_hlsPlaylistUrl)
        return;
    try {
        m_liveWindow.update(HlsMediaPlaylist::parse(body, address));
    } catch (const AppError &error) {
        qCDebug(lcPlayback).noquote() << QStringLiteral("Mirror playlist not understood: ") + error.message();
        return;
    }
    publishLiveWindow();
}

void AudioNotifier::playFromMirror(quint64 generation)
{
    m_edgeHold.cancel();
    // Paused while it opened: it stays paused.
    if (!std::exchange(m_mirrorOpening, false))
        return;
    if (!m_liveWindow.originIsNewest()) {
        m_player->play();
        return;
    }
    qCDebug(lcPlayback) << "Opened at the mirror's live edge; playing in" << liveEdgeCushion.count() << "s";
    m_edgeHold = Scheduler::current().singleShot(liveEdgeCushion, [this, generation] {
        if (isCurrent(generation) && !m_disposed)
            m_player->play();
    });
}

void AudioNotifier::publishLiveWindow()
{
    if (ignoresPlayerEvents() || !mirrorWindowActive())
        return;
    const std::optional<std::chrono::milliseconds> place = m_liveWindow.windowPosition(m_player->position());
    publish(state().copyWith({.position = place, .duration = m_liveWindow.length()}));
}

void AudioNotifier::seekInLiveWindow(std::chrono::milliseconds position)
{
    const std::optional<LiveWindow::Target> target = m_liveWindow.targetFor(position, m_player->position() - surelyHeldBehind);
    if (!target)
        return;
    if (target->playerPosition) {
        m_player->seek(*target->playerPosition);
        return;
    }
    startDetached(reopenInWindow(*target, m_generation), QStringLiteral("Live window move failed: "), lcPlayback());
}

QCoro::Task<> AudioNotifier::reopenInWindow(LiveWindow::Target target, quint64 generation)
{
    QPointer<AudioNotifier> self(this);
    m_liveWindow.clearOrigin();
    m_awaitingOrigin = true;
    // Whether it then plays follows the listener's play or pause, as before the move.
    auto opening = m_player->open(*m_hlsPlaylistUrl, {.live = true,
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
    if (!self || !isCurrent(generation))
        co_return;
    if (const auto at = m_liveWindow.playerPositionAt(target.timeLineSec); at && *at >= smallestSeek)
        m_player->seek(*at);
}

} // namespace halcyra
