/*
 * Turns raw title bytes from libmpv into display text. decodeTitleBytes tries strict UTF-8 and
 * falls back to Latin-1, and containerTitle uses it on the title and artist tags it picks out of a
 * metadata node map.
 */
#include "stream_title.h"

#include <QStringDecoder>

#include <mpv/client.h>

namespace halcyra::host {

QString decodeTitleBytes(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text.trimmed();
}

QString containerTitle(const mpv_node &metadata)
{
    if (metadata.format != MPV_FORMAT_NODE_MAP || !metadata.u.list)
        return {};
    QByteArray title;
    QByteArray artist;
    const mpv_node_list &map = *metadata.u.list;
    for (int i = 0; i < map.num; ++i) {
        if (map.values[i].format != MPV_FORMAT_STRING || !map.keys[i] || !map.values[i].u.string)
            continue;
        // Keys are compared lower-cased, so "TITLE" and "Title" both count; if a key repeats, its
        // last value wins.
        const QByteArray key = QByteArray(map.keys[i]).toLower();
        if (key == "icy-title")
            return {};  // an ICY stream: its titles are read on their own
        if (key == "title")
            title = map.values[i].u.string;
        else if (key == "artist")
            artist = map.values[i].u.string;
    }
    const QString decodedTitle = decodeTitleBytes(title);
    const QString decodedArtist = decodeTitleBytes(artist);
    // An artist without a title gives nothing.
    if (decodedTitle.isEmpty())
        return {};
    return decodedArtist.isEmpty() ? decodedTitle : decodedArtist + QStringLiteral(" - ") + decodedTitle;
}

} // namespace halcyra::host
