#pragma once

#include <QString>

#include <optional>

namespace halcyra::server {

// The namespace of the iTunes podcast elements that nearly every feed carries.
inline const QString itunesNs = QStringLiteral("http://www.itunes.com/dtds/podcast-1.0.dtd");

// Episode durations in every common form: "3600", "60:00", "1:00:00",
// "01:00:00.5" (fractions dropped); none for anything else.
std::optional<qint64> parseDuration(const QString &text);

// Feed dates: RFC 822 with the usual faults (no weekday, a wrong weekday, one-digit
// days, two-digit years, no seconds, "Sept", zone names) and ISO 8601. Gives UTC as
// "yyyy-MM-ddTHH:mm:ssZ", empty when it cannot be read.
QString parseFeedDate(const QString &text);

// A path-safe identifier made from stable text (lower-case hex, 24 characters).
QString stableId(const QString &text);

} // namespace halcyra::server
