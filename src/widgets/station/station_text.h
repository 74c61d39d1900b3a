#pragma once

#include "models/station.h"
#include "providers/player_state.h"

#include <QString>

namespace halcyra {

// "country · 128 kbps · MP3": the parts a station has, in that order; "" when it has none.
QString stationSubtitle(const RadioStation &station);

// What a station row offers at its trailing end.
enum class StationRowAction { Play, Stop, Progress };

// Progress while the engine loads this station, stop while it plays it, play otherwise.
StationRowAction stationRowAction(const PlayerState &playback, const QString &stationuuid);

} // namespace halcyra
