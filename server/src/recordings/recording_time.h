#pragma once

#include <QString>

#include <optional>

namespace halcyra::server {

// A recording's time as the app wrote it: wall-clock fields plus whatever zone
// suffix it carried ("", "Z" or "+01:00"). Times are echoed as sent; only a crop
// computes new ones, and it keeps the original suffix and form.
struct RecordingTime {
    qint64 fieldsMs = 0; // the wall-clock fields read as if they were UTC
    QString suffix;

    // ISO 8601 "YYYY-MM-DDTHH:MM:SS[.fraction][Z|±HH:MM]"; none when it is not one.
    static std::optional<RecordingTime> parse(const QString &text);
    // With milliseconds, and the same suffix.
    QString toString() const;
    RecordingTime plusMs(qint64 ms) const { return {fieldsMs + ms, suffix}; }
};

} // namespace halcyra::server
