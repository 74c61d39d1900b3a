#pragma once

#include "models/playlist_entry.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>

namespace halcyra::PlaylistReader {

// A station list is small; anything larger is not one.
inline constexpr qint64 maximumFileBytes = 8 * 1024 * 1024;
inline constexpr int maximumEntries = 10000;
// Titles become station names, which the service keeps up to this length.
inline constexpr int maximumTitleLength = 300;

// Reads an M3U or PLS file's bytes (told apart by their content). Each entry becomes a row:
// added, a duplicate of an address in `knownKeys` (PlaylistAddress::key of the listener's
// stations) or earlier in the file, or refused with the reason.
PlaylistReading read(QByteArrayView bytes, const QSet<QString> &knownKeys = {});

// The same for a file on disk, which must be a regular file of at most maximumFileBytes.
PlaylistReading readFile(const QString &path, const QSet<QString> &knownKeys = {});

} // namespace halcyra::PlaylistReader
