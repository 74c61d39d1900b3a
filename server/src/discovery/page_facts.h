#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace halcyra::server {

// What a station's web page says about its streams, read with an HTML parser.
struct PageFacts {
    QList<QUrl> candidates; // absolute, in page order, each once
    QString name;           // og:site_name, og:title or <title>
    QUrl favicon;           // absolute, from <link rel="icon"> and its kin
};

// `<audio>`/`<source>` addresses, links to playlists and audio files, og:audio
// meta tags and JSON-LD "contentUrl"s, resolved against `pageUrl` (and <base>).
// A page past the parser's limits (see withinHtmlLimits) is read up to them. It can take a
// while on a large page: call it off the event loop.
PageFacts readPage(const QByteArray &html, const QUrl &pageUrl);

// Whether the address's path ends in a playlist or audio file name.
bool looksLikePlaylist(const QUrl &url);
bool looksLikeAudioFile(const QUrl &url);

} // namespace halcyra::server
