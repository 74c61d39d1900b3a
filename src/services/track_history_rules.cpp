/*
 * Rules for the track history. entryFor turns the player's state into a history row only while a
 * station is playing with a non-empty title, and flattens both texts to one line. repeats tells
 * whether that row matches the newest one. The other functions format a row for the clipboard, for
 * a web search and for the time column.
 */
#include "track_history_rules.h"

#include "providers/player_state.h"

#include <QLocale>
#include <QUrlQuery>

namespace halcyra::TrackHistoryRules {

namespace {
// Line breaks and other control characters would break the list's one-line rows.
QString oneLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    // Control characters and Unicode line and paragraph separators become spaces. simplified()
    // then trims the ends and collapses each run of whitespace, so "A\n\tB " becomes "A B".
    for (const QChar c : text)
        line.append(c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
                            ? QChar(u' ')
                            : c);
    return line.simplified();
}
} // namespace

std::optional<TrackPlay> entryFor(const PlayerState &player, const QDateTime &now)
{
    if (!player.station || player.status != PlayStatus::playing)
        return std::nullopt;
    // A missing stream title counts as empty, so it adds no entry.
    QString title = oneLine(player.streamTitle.value_or(QString()));
    if (title.isEmpty())
        return std::nullopt;
    if (title.size() > maximumTitleLength) {
        // Never cut between the halves of a surrogate pair.
        qsizetype cut = maximumTitleLength;
        // If the last unit kept is a high surrogate, its partner would be cut off, so the title
        // ends one unit shorter.
        if (title.at(cut - 1).isHighSurrogate())
            --cut;
        title.truncate(cut);
    }
    QString stationName = oneLine(player.station->name);
    // An unnamed station shows the host of its play address instead; that can still be empty.
    if (stationName.isEmpty())
        stationName = QUrl(player.station->playUrl()).host();
    return TrackPlay{.title = title,
                     .stationName = stationName,
                     .stationUuid = player.station->stationuuid,
                     .playedAt = now.toUTC()};
}

bool repeats(const std::optional<TrackPlay> &newest, const TrackPlay &next)
{
    // The time is not compared: the same title on the same station is a repeat however far apart
    // the two plays are.
    return newest && newest->title == next.title && newest->stationUuid == next.stationUuid
        && newest->stationName == next.stationName;
}

QString clipboardText(const TrackPlay &play)
{
    if (play.stationName.isEmpty())
        return play.title;
    return play.title + QStringLiteral(" \u2014 ") + play.stationName;
}

QUrl webSearchUrl(const QString &title)
{
    QUrl url(QStringLiteral("https://duckduckgo.com/"));
    QUrlQuery query;
    // QUrlQuery leaves '+' as it is, and a search query reads a bare '+' as a space, so it is
    // encoded by hand: "C++" goes out as "C%2B%2B".
    query.addQueryItem(QStringLiteral("q"), QString(title).replace(u'+', QStringLiteral("%2B")));
    url.setQuery(query);
    return url;
}

QString playedAtText(const QDateTime &playedAt, const QDateTime &now, const QTimeZone &zone)
{
    // Both times are converted to the given zone, so "today" is the listener's day, not the UTC
    // day.
    const QDateTime local = playedAt.toTimeZone(zone);
    const QDate today = now.toTimeZone(zone).date();
    // A fixed English locale, so month names and the 24-hour time do not follow the system's
    // language.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString time = english.toString(local.time(), QStringLiteral("HH:mm"));
    // A play today shows only "HH:mm", yesterday "Yesterday, HH:mm", earlier this year "MMM d,
    // HH:mm", and any other year adds the year as well.
    if (local.date() == today)
        return time;
    if (local.date() == today.addDays(-1))
        return QStringLiteral("Yesterday, ") + time;
    if (local.date().year() == today.year())
        return english.toString(local.date(), QStringLiteral("MMM d, ")) + time;
    return english.toString(local.date(), QStringLiteral("MMM d, yyyy, ")) + time;
}

} // namespace halcyra::TrackHistoryRules
