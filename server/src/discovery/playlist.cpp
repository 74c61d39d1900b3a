/*
 * Recognizes playlists in fetched responses and pulls out their stream addresses. playlistKind
 * chooses a kind from the content type, the first 4 KiB of the body and the URL path.
 * playlistEntries reads .pls and .m3u bodies line by line and gives nothing for hls or none.
 */
#include "discovery/playlist.h"

#include "discovery/page_facts.h"

namespace halcyra::server {

PlaylistKind playlistKind(const QByteArray &contentType, const QByteArray &body, const QUrl &url)
{
    const QByteArray type = contentType.toLower();
    const QByteArray head = body.left(4096).trimmed();
    // HLS is tested first because it also starts with #EXTM3U. An #EXT-X- tag in the head or an
    // .m3u8 path tells it apart from a plain m3u.
    if (head.startsWith("#EXTM3U") && (head.contains("#EXT-X-") || url.path().toLower().endsWith(u".m3u8")))
        return PlaylistKind::hls;
    if (type.contains("scpls") || head.toLower().startsWith("[playlist]"))
        return PlaylistKind::pls;
    if (type.contains("mpegurl") || head.startsWith("#EXTM3U") || url.path().toLower().endsWith(u".m3u"))
        return PlaylistKind::m3u;
    return PlaylistKind::none;
}

QList<QUrl> playlistEntries(PlaylistKind kind, const QByteArray &body, const QUrl &url)
{
    QList<QUrl> entries;
    for (const QByteArray &raw : body.split('\n')) {
        const QByteArray line = raw.trimmed();
        QByteArray target;
        if (kind == PlaylistKind::pls) {
            const qsizetype equals = line.indexOf('=');
            // Matches "File1=..." in any case. equals > 4 requires something between "file" and
            // '=', so "file=x" is skipped.
            if (equals > 4 && line.first(4).toLower() == "file")
                target = line.mid(equals + 1).trimmed();
        } else if (kind == PlaylistKind::m3u && !line.isEmpty() && !line.startsWith('#')) {
            target = line;
        }
        // Relative entries resolve against the playlist's own URL. An empty target is rejected
        // below even though it resolves to that URL.
        const QUrl entry = url.resolved(QUrl(QString::fromUtf8(target)));
        const QString scheme = entry.scheme().toLower();
        if (!target.isEmpty() && entry.isValid() && (scheme == u"http" || scheme == u"https") && !entries.contains(entry))
            entries << entry;
        // Reading stops once 20 distinct entries are held.
        if (entries.size() >= 20)
            break;
    }
    return entries;
}

} // namespace halcyra::server
