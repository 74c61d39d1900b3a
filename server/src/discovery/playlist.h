#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

namespace halcyra::server {

enum class PlaylistKind { none, pls, m3u, hls };

// What a fetched document is, from its content type and text.
PlaylistKind playlistKind(const QByteArray &contentType, const QByteArray &body, const QUrl &url);

// The stream addresses in a .pls or .m3u playlist, absolute, in order, each once.
QList<QUrl> playlistEntries(PlaylistKind kind, const QByteArray &body, const QUrl &url);

} // namespace halcyra::server
