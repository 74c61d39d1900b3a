#pragma once

#include "models/track_play.h"

#include <QTimeZone>
#include <QUrl>

#include <optional>

namespace halcyra {

struct PlayerState;

// What the track history keeps and how it shows it: pure functions, tested as tables.
namespace TrackHistoryRules {

// Titles come from the stream: a longer one is cut here, so one station cannot fill the disk.
inline constexpr int maximumTitleLength = 300;

// The entry for what the engine plays now, or none: no station, no title, or a title of only
// blanks. A station played by address alone is named by its host.
std::optional<TrackPlay> entryFor(const PlayerState &player, const QDateTime &now);

// Whether `next` only repeats the newest entry: the same title on the same station (a stream
// that reconnects, or a program started again, says the current title once more).
bool repeats(const std::optional<TrackPlay> &newest, const TrackPlay &next);

// "Title — Station", what "Copy" puts on the clipboard.
QString clipboardText(const TrackPlay &play);

// The web search for a title.
QUrl webSearchUrl(const QString &title);

// "14:05" today, "Yesterday, 14:05", "Dec 3, 14:05" this year, "Dec 3, 2025, 14:05" before.
QString playedAtText(const QDateTime &playedAt, const QDateTime &now, const QTimeZone &zone);

} // namespace TrackHistoryRules

} // namespace halcyra
