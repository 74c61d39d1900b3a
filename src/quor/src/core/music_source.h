#pragma once

#include <QString>

namespace quor {

// Where a track URI comes from: "NONE", "LIBRARY", "RADIO", "WEB_FILE", "LINE_IN", "TV",
// "AIRPLAY", "SPOTIFY_CONNECT" or "UNKNOWN".
QString musicSourceFromUri(const QString &uri);

} // namespace quor
