/*
 * Pure helpers that filter and sort recordings and turn recordings, times, trim selections and
 * tags into texts or values; none of them keeps state, so each call depends only on its arguments.
 */
#include "recording_rules.h"


#include <algorithm>
#include <cmath>

namespace halcyra {

namespace {
// A space, a middle dot and a space.
const QString recordingPartSeparator = QStringLiteral(" \u00b7 ");

QString paddedTwo(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

bool recordingMatches(const Recording &recording, const QString &query)
{
    if (query.isEmpty())
        return true;
    const QString needle = query.toLower();
    return recording.stationName.toLower().contains(needle) || recording.trackTitle.toLower().contains(needle);
}

// Filters first, then sorts newest first; stable_sort keeps the incoming order among equal start
// times.
QList<Recording> recordingsShown(const QList<Recording> &recordings, const QString &query)
{
    QList<Recording> shown;
    for (const Recording &recording : recordings) {
        if (recordingMatches(recording, query))
            shown.append(recording);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Recording &a, const Recording &b) { return a.startedAt > b.startedAt; });
    return shown;
}

QString recordingDateText(const QDateTime &startedAt)
{
    const QDate day = startedAt.date();
    const QTime time = startedAt.time();
    return QString::number(day.year()) + u'-' + paddedTwo(day.month()) + u'-' + paddedTwo(day.day()) + u' '
            + paddedTwo(time.hour()) + u':' + paddedTwo(time.minute());
}

QString recordingSubtitle(const Recording &recording)
{
    QStringList parts;
    if (const auto length = recording.duration()) {
        // Milliseconds are cut to whole seconds, not rounded: 187900 ms gives 187 s, shown as "3m
        // 7s".
        const qint64 seconds = std::max<qint64>(0, length->count() / 1000);
        parts << QString::number(seconds / 60) + QStringLiteral("m ") + QString::number(seconds % 60) + u's';
    }
    if (recording.fileSize > 0)
        parts << QString::number(double(recording.fileSize) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    parts << recordingDateText(recording.startedAt);
    return parts.join(recordingPartSeparator);
}

QString recordingDetailLine(const Recording &recording)
{
    QStringList parts;
    if (!recording.codec.isEmpty())
        parts << recording.codec;
    if (recording.bitrate > 0)
        parts << QString::number(recording.bitrate) + QStringLiteral(" kbps");
    const QDate day = recording.startedAt.date();
    parts << QString::number(day.year()) + u'-' + paddedTwo(day.month()) + u'-' + paddedTwo(day.day());
    return parts.join(recordingPartSeparator);
}

QString deleteQuestion(const QString &title)
{
    return QStringLiteral("Delete \"") + title + QStringLiteral("\"?");
}

QString trimTimeText(double seconds)
{
    // NaN, infinity and negatives become 0. Rounding comes before the split: 59.6 gives 60, shown
    // as "1:00", and 3725.4 gives 3725, shown as "1:02:05".
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds) : 0;
    const qint64 hours = whole / 3600;
    const qint64 minutes = (whole % 3600) / 60;
    const qint64 rest = whole % 60;
    if (hours > 0)
        return QString::number(hours) + u':' + paddedTwo(minutes) + u':' + paddedTwo(rest);
    return QString::number(minutes) + u':' + paddedTwo(rest);
}

QString cropQuestion(double start, double end)
{
    return QStringLiteral("Trim this recording to ") + trimTimeText(start) + u'\u2013' + trimTimeText(end) + QStringLiteral(" (")
            + trimTimeText(end - start) + QStringLiteral(")?\n\nThis replaces the original and can't be undone.");
}

// Clamps both ends into [0, total] and then shifts a window cut short at either edge. With total
// 100 and centre 1, [0, 4] becomes [0, 6]; with centre 99, [96, 100] becomes [94, 100]; with total
// 4, the result is [0, 4]. A total that is not above 0, NaN included, gives none, as does an empty
// window.
std::optional<FineTuneWindow> fineTuneWindow(double centre, double total)
{
    if (!(total > 0))
        return std::nullopt;
    constexpr double span = 6;
    FineTuneWindow window{.start = std::clamp(centre - span / 2, 0.0, total), .end = std::clamp(centre + span / 2, 0.0, total)};
    if (window.end - window.start < span) {
        if (window.start == 0)
            window.end = std::clamp(span, 0.0, total);
        else if (window.end == total)
            window.start = std::clamp(total - span, 0.0, total);
    }
    if (!(window.end > window.start))
        return std::nullopt;
    return window;
}

// The input comes back unchanged for blank text or a tag already present; the check is
// case-sensitive, so "Jazz" and "jazz" are both kept.
QStringList tagsWith(const QStringList &tags, const QString &text)
{
    const QString tag = text.trimmed();
    if (tag.isEmpty() || tags.contains(tag))
        return tags;
    return tags + QStringList{tag};
}

} // namespace halcyra
