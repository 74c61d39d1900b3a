/*
 * Builds a station's one-line subtitle and picks the trailing action a row offers from the current
 * playback state.
 */
#include "station_text.h"

#include <QStringList>

namespace halcyra {

QString stationSubtitle(const RadioStation &station)
{
    QStringList parts;
    // Blank parts and a bitrate of zero or less are left out. For example, country "CH ", bitrate
    // 0 and codec "AAC" give "CH · AAC".
    if (!station.country.trimmed().isEmpty())
        parts.append(station.country.trimmed());
    if (station.bitrate > 0)
        parts.append(QString::number(station.bitrate) + QStringLiteral(" kbps"));
    if (!station.codec.trimmed().isEmpty())
        parts.append(station.codec.trimmed());
    return parts.join(QStringLiteral(" \u00B7 "));
}

StationRowAction stationRowAction(const PlayerState &playback, const QString &stationuuid)
{
    // An empty uuid never matches, so a station without one always offers Play, whatever is
    // playing.
    if (!playback.station || stationuuid.isEmpty() || playback.station->stationuuid != stationuuid)
        return StationRowAction::Play;
    switch (playback.status) {
    case PlayStatus::loading:
        return StationRowAction::Progress;
    case PlayStatus::playing:
        return StationRowAction::Stop;
    case PlayStatus::paused:
    case PlayStatus::stopped:
        break;
    }
    return StationRowAction::Play;
}

} // namespace halcyra
