#pragma once

#include "models/playlist_entry.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace halcyra::PlaylistWriter {

enum class Format { m3u, pls };

// The format a file name asks for by its ending (.m3u, .m3u8, .pls), if any.
std::optional<Format> formatForFileName(const QString &fileName);

// The station list as an extended M3U or a PLS (version 2) file, in UTF-8 with LF line ends.
// Titles are written on one line, so no title can add an entry of its own.
QByteArray write(const QList<PlaylistEntry> &entries, Format format);

} // namespace halcyra::PlaylistWriter
