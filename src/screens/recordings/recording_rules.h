#pragma once

#include "models/recording.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halcyra {

// Texts and decisions of the recordings list, the recording player and the editor.

// An empty query matches all; otherwise the station name or the track title contains it,
// compared in lower case.
bool recordingMatches(const Recording &recording, const QString &query);
// The matching recordings, newest start first (equal starts keep the service's order).
QList<Recording> recordingsShown(const QList<Recording> &recordings, const QString &query);

// "2026-12-14 09:05", as the service wrote the time (no conversion to the local zone).
QString recordingDateText(const QDateTime &startedAt);
// Length ("3m 7s"), size ("1.5 MB") and date, those present, joined by " · ".
QString recordingSubtitle(const Recording &recording);
// Codec, "128 kbps" and the day ("2026-12-14"), those present, joined by " · ".
QString recordingDetailLine(const Recording &recording);
// The question before a delete: Delete "<title>"?
QString deleteQuestion(const QString &title);

// Seconds as "m:ss" below an hour, "h:mm:ss" from an hour on; rounded, negative as 0.
QString trimTimeText(double seconds);
// The crop dialog's text for the selection [start, end].
QString cropQuestion(double start, double end);

// The six-second window of the zoomed view around one end of the selection; none when the
// recording has no length.
struct FineTuneWindow {
    double start = 0;
    double end = 0;
    bool operator==(const FineTuneWindow &) const = default;
};
std::optional<FineTuneWindow> fineTuneWindow(double centre, double total);

// The tags after adding the text: trimmed, not empty, not already there (exact comparison).
QStringList tagsWith(const QStringList &tags, const QString &text);

} // namespace halcyra
