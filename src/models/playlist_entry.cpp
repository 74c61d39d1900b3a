/*
 * Summarises a playlist import from its rows, counting each outcome and listing the added entries
 * in file order.
 */
#include "playlist_entry.h"

#include <algorithm>

namespace halcyra {

int PlaylistReading::count(PlaylistRow::Outcome outcome) const
{
    return int(std::count_if(rows.cbegin(), rows.cend(), [outcome](const PlaylistRow &row) { return row.outcome == outcome; }));
}

QList<PlaylistEntry> PlaylistReading::added() const
{
    QList<PlaylistEntry> entries;
    for (const PlaylistRow &row : rows) {
        if (row.outcome == PlaylistRow::Outcome::added)
            entries.append(row.entry);
    }
    return entries;
}

QString PlaylistReading::summary() const
{
    // A file-level error replaces the counts entirely.
    if (!error.isEmpty())
        return error;
    // Example: rows added, added, refused give "2 added, 0 skipped as duplicate, 1 refused".
    return QStringLiteral("%1 added, %2 skipped as duplicate, %3 refused")
            .arg(count(PlaylistRow::Outcome::added))
            .arg(count(PlaylistRow::Outcome::duplicate))
            .arg(count(PlaylistRow::Outcome::refused));
}

} // namespace halcyra
