#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace halcyra {

// Titles of a station that plays here through the service's mirror. The mirror's segments
// carry no titles, so they are read from the station itself, which is live: the listener
// hears the mirror some way behind its live edge, and further back after a rewind. Each
// title is kept with the place on the live window's time line that was live when it came,
// and belongs to the playhead once it has passed that place.
class PlayheadTitles {
public:
    // Enough for an hour of short tracks; older ones lie long before any window.
    static constexpr qsizetype titlesKept = 32;

    // A read of the mirror's playlist: where its newest segment ends on the time line, and
    // that segment's length. The edge moves on in real time until the next segment shows.
    void edgeRead(double edgeSec, double newestSegmentSec, std::chrono::milliseconds now);
    // A title the station sent at this moment. The first one is what plays already, behind
    // the edge too: it holds from the start of the time line.
    void arrived(const QString &title, std::chrono::milliseconds now);
    // The title at a place on the time line; none before the first title came.
    std::optional<QString> titleAt(double timeLineSec) const;

private:
    // The live edge on the time line at this moment; none before the playlist was read.
    std::optional<double> liveEdgeAt(std::chrono::milliseconds now) const;

    struct Stamped {
        double fromSec = 0;
        QString title;
    };
    QList<Stamped> m_titles;   // in the order they came, places never decreasing
    std::optional<double> m_edgeSec;
    double m_newestSegmentSec = 0;
    std::chrono::milliseconds m_edgeSeenAt{0};
};

} // namespace halcyra
