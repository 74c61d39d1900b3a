#include "playhead_titles.h"

#include <algorithm>
#include <limits>

namespace halcyra {

namespace {
constexpr double beforeEverything = -std::numeric_limits<double>::infinity();
} // namespace

void PlayheadTitles::edgeRead(double edgeSec, double newestSegmentSec, std::chrono::milliseconds now)
{
    if (m_edgeSec && edgeSec < *m_edgeSec) {
        // The window began a new time line (the mirror started over): places on the old one
        // mean nothing there, and what played last is all that is known.
        if (!m_titles.isEmpty())
            m_titles = {Stamped{.fromSec = beforeEverything, .title = m_titles.last().title}};
    }
    if (!m_edgeSec || edgeSec != *m_edgeSec)
        m_edgeSeenAt = now;
    m_edgeSec = edgeSec;
    m_newestSegmentSec = std::max(0.0, newestSegmentSec);
}

std::optional<double> PlayheadTitles::liveEdgeAt(std::chrono::milliseconds now) const
{
    if (!m_edgeSec)
        return std::nullopt;
    // The segment being written grows with the clock, but never past one segment's length:
    // by then the playlist shows it.
    const double since = std::chrono::duration<double>(now - m_edgeSeenAt).count();
    return *m_edgeSec + std::clamp(since, 0.0, m_newestSegmentSec);
}

void PlayheadTitles::arrived(const QString &title, std::chrono::milliseconds now)
{
    // An empty title (between tracks) keeps the one before.
    if (title.trimmed().isEmpty())
        return;
    double from = beforeEverything;
    if (!m_titles.isEmpty()) {
        // Before the playlist was read nothing tells the edge: the title holds at once.
        from = liveEdgeAt(now).value_or(beforeEverything);
        from = std::max(from, m_titles.last().fromSec);
    }
    if (!m_titles.isEmpty() && m_titles.last().title == title)
        return;
    m_titles.append(Stamped{.fromSec = from, .title = title});
    while (m_titles.size() > titlesKept)
        m_titles.removeFirst();
}

std::optional<QString> PlayheadTitles::titleAt(double timeLineSec) const
{
    for (auto it = m_titles.crbegin(); it != m_titles.crend(); ++it) {
        if (it->fromSec <= timeLineSec)
            return it->title;
    }
    return std::nullopt;
}

} // namespace halcyra
