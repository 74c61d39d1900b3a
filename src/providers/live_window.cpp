#include "live_window.h"

#include <algorithm>
#include <cmath>

namespace halcyra {

namespace {
std::chrono::milliseconds fromSeconds(double seconds)
{
    return std::chrono::milliseconds(std::llround(seconds * 1000.0));
}

// The player names segments by the address FFmpeg resolved; the file name and query are
// what tell segments of one playlist apart.
bool sameSegment(const QUrl &a, const QUrl &b)
{
    return a.fileName() == b.fileName() && a.query() == b.query();
}
} // namespace

void LiveWindow::reset()
{
    m_known.clear();
    m_windowFirst = m_windowLast = -1;
    m_origin.reset();
    m_originStartSec.reset();
}

const LiveWindow::Known *LiveWindow::find(qint64 sequence) const
{
    if (m_known.isEmpty() || sequence < m_known.first().sequence || sequence > m_known.last().sequence)
        return nullptr;
    return &m_known[sequence - m_known.first().sequence];
}

void LiveWindow::update(const HlsMediaPlaylist &playlist)
{
    if (playlist.segments.isEmpty())
        return;
    // Where the new copy joins what is known: a shared segment, or the one right after.
    const HlsSegment &first = playlist.segments.first();
    bool joins = !m_known.isEmpty() && first.sequence <= m_known.last().sequence + 1 && first.sequence >= m_known.first().sequence;
    for (const HlsSegment &segment : playlist.segments) {
        const Known *known = find(segment.sequence);
        if (known && !sameSegment(known->address, segment.address))
            joins = false;
    }
    if (!joins) {
        // A new time line: the player's origin refers to the old one.
        m_known.clear();
        m_originStartSec.reset();
    }
    for (const HlsSegment &segment : playlist.segments) {
        if (find(segment.sequence))
            continue;
        const double start = m_known.isEmpty() ? 0 : m_known.last().startSec + m_known.last().durationSec;
        m_known.append({.sequence = segment.sequence, .startSec = start, .durationSec = segment.durationSec, .address = segment.address});
    }
    m_windowFirst = first.sequence;
    m_windowLast = playlist.segments.last().sequence;
    resolveOrigin();
    // What lies before the window is of no use any more: the player's origin, once found,
    // is kept as its place on the time line, not as a segment. (Kept as a segment, an hour of
    // play would hold some 600 of them.)
    const double keepFrom = windowStartSec();
    while (m_known.size() > 1 && m_known.first().startSec + m_known.first().durationSec <= keepFrom)
        m_known.removeFirst();
}

void LiveWindow::setPlayerOrigin(const QUrl &segment)
{
    m_origin = segment;
    m_originStartSec.reset();
    resolveOrigin();
}

bool LiveWindow::originIsNewest() const
{
    const Known *newest = find(m_windowLast);
    return m_origin && m_originStartSec && newest && sameSegment(newest->address, *m_origin);
}

void LiveWindow::clearOrigin()
{
    m_origin.reset();
    m_originStartSec.reset();
}

void LiveWindow::resolveOrigin()
{
    if (!m_origin || m_originStartSec)
        return;
    for (const Known &known : m_known) {
        if (sameSegment(known.address, *m_origin)) {
            m_originStartSec = known.startSec;
            return;
        }
    }
}

double LiveWindow::windowStartSec() const
{
    const Known *first = find(m_windowFirst);
    return first ? first->startSec : 0;
}

double LiveWindow::windowEndSec() const
{
    const Known *last = find(m_windowLast);
    return last ? last->startSec + last->durationSec : 0;
}

std::chrono::milliseconds LiveWindow::length() const
{
    return hasWindow() ? fromSeconds(windowEndSec() - windowStartSec()) : std::chrono::milliseconds{0};
}

std::optional<std::chrono::milliseconds> LiveWindow::windowPosition(std::chrono::milliseconds playerPosition) const
{
    if (!hasWindow() || !m_originStartSec)
        return std::nullopt;
    const double place = *m_originStartSec + double(playerPosition.count()) / 1000.0 - windowStartSec();
    return fromSeconds(std::clamp(place, 0.0, windowEndSec() - windowStartSec()));
}

std::optional<LiveWindow::Target> LiveWindow::targetFor(std::chrono::milliseconds windowPosition,
                                                        std::optional<std::chrono::milliseconds> heldFrom) const
{
    if (!hasWindow())
        return std::nullopt;
    const double place = windowStartSec() + std::clamp(double(windowPosition.count()) / 1000.0, 0.0, windowEndSec() - windowStartSec());
    const double held = m_originStartSec ? *m_originStartSec + std::max(0.0, double(heldFrom.value_or(std::chrono::milliseconds{0}).count()) / 1000.0) : 0;
    if (m_originStartSec && place >= held)
        return Target{.playerPosition = fromSeconds(place - *m_originStartSec), .liveStartIndex = 0, .timeLineSec = place};
    // Before the origin: open again from the segment holding the place.
    int fromNewest = 0;
    for (qint64 sequence = m_windowLast; sequence >= m_windowFirst; --sequence) {
        ++fromNewest;
        const Known *known = find(sequence);
        if (known && known->startSec <= place)
            break;
    }
    return Target{.playerPosition = std::nullopt, .liveStartIndex = -fromNewest, .timeLineSec = place};
}

std::optional<std::chrono::milliseconds> LiveWindow::playerPositionAt(double timeLineSec) const
{
    if (!m_originStartSec)
        return std::nullopt;
    return fromSeconds(std::max(0.0, timeLineSec - *m_originStartSec));
}

} // namespace halcyra
