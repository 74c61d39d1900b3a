#pragma once

#include <QDateTime>
#include <QString>

namespace halcyra {

// One title heard on a station, as the track history keeps it.
struct TrackPlay {
    QString title;
    QString stationName;
    QString stationUuid; // empty for an address played without a station
    QDateTime playedAt;  // UTC

    bool operator==(const TrackPlay &) const = default;
};

} // namespace halcyra
