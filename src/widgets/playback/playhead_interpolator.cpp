/*
 * Estimates the playhead between position reports. While playing, the last new report is an
 * anchor, and the elapsed ticker time since then, times the speed, is added to it. When stopped,
 * the raw position is shown. m_elapsed is the ticker's running count, which sync resets on start.
 */
#include "playhead_interpolator.h"

#include <algorithm>

namespace halcyra {

bool PlayheadInterpolator::sync(std::optional<std::chrono::milliseconds> position, bool playing, double speed)
{
    m_position = position;
    m_playing = playing;
    m_speed = speed;
    // Only a change from stopped to playing zeroes the count. A sync while already playing keeps
    // it running.
    if (playing && !m_ticking) {
        // A started ticker counts from zero again.
        m_ticking = true;
        m_elapsed = 0;
    } else if (!playing) {
        m_ticking = false;
    }
    // A new anchor is set only when the reported value differs, so sending the same position again
    // does not pull the playhead back. For example, a report of 5000 ms at elapsed 2.0 anchors 5.0
    // s at 2.0.
    if (playing && position && position->count() != m_lastReportedMs) {
        m_lastReportedMs = position->count();
        m_anchorSeconds = double(m_lastReportedMs) / 1000.0;
        m_anchorElapsed = m_elapsed;
    }
    // m_lastReportedMs survives the stop, so resuming with the same reported position shows that
    // raw position until a different report arrives.
    if (!playing)
        m_anchorSeconds.reset();
    return m_ticking;
}

std::optional<double> PlayheadInterpolator::seconds() const
{
    if (m_playing && m_anchorSeconds)
        return *m_anchorSeconds + std::clamp(m_elapsed - m_anchorElapsed, 0.0, maxRunOnSeconds) * m_speed;
    if (m_position)
        return double(m_position->count()) / 1000.0;
    return std::nullopt;
}

} // namespace halcyra
