#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace halcyra {

// A station as a playlist file holds it: a title and a stream address.
struct PlaylistEntry {
    QString title;
    QUrl address;

    bool operator==(const PlaylistEntry &) const = default;
};

// What became of one entry of a file being imported.
struct PlaylistRow {
    enum class Outcome { added, duplicate, refused };

    int number = 0;       // the entry's place in the file, from 1
    QString address;      // as the file writes it (cut to a readable length)
    PlaylistEntry entry;  // the checked title and address, for an added row
    Outcome outcome = Outcome::refused;
    QString reason;       // why a row was refused

    bool operator==(const PlaylistRow &) const = default;
};

// A playlist file read for import: one row per entry, or an error for the whole file.
struct PlaylistReading {
    QString error; // the file could not be read at all; rows is then empty
    QList<PlaylistRow> rows;

    int count(PlaylistRow::Outcome outcome) const;
    // The entries to add, in the file's order.
    QList<PlaylistEntry> added() const;
    // "3 added, 1 skipped as duplicate, 2 refused", or the error.
    QString summary() const;
};

} // namespace halcyra
