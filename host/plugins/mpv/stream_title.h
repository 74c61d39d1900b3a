#pragma once

#include <QByteArray>
#include <QString>

struct mpv_node;

namespace halcyra::host {

// In-stream titles arrive as raw bytes: stations send UTF-8 or Latin-1 without saying which.
// Valid UTF-8 is read as such; anything else is read as Latin-1, which never fails.
QString decodeTitleBytes(const QByteArray &bytes);

// The title of the container's own tags (Ogg comments and the like) in a metadata map of
// libmpv: "Artist - Title", or the title alone; empty when there is none, and for ICY
// streams, whose titles come separately.
QString containerTitle(const mpv_node &metadata);

} // namespace halcyra::host
