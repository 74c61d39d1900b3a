#pragma once

#include <atomic>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace halcyra::server {

class FeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ParsedEpisode {
    QString guid; // the feed's id; may be empty
    QString title, audioUrl, description, imageUrl;
    std::optional<qint64> durationSeconds;
    QString publishedAt; // UTC ISO 8601 or empty
};

struct ParsedFeed {
    QString title, author, description, imageUrl, homepage, categories;
    QList<ParsedEpisode> episodes; // only items with an audio enclosure, in document order
};

// RSS 2.0 (with the iTunes and content namespaces) or Atom, read with a
// streaming reader. Documents with a DTD are refused (no entity tricks), as is
// anything that is not one of the two formats. Throws FeedError, also when `stopRequested`
// becomes true while it reads (a service that stops does not wait for a long feed).
ParsedFeed parseFeed(const QByteArray &document, const std::atomic_bool *stopRequested = nullptr);

// A fetched feed as the app may use it: audio, image and homepage addresses resolved
// against `feedUrl` (feeds may give them relative), kept only when they are http or https;
// an episode whose audio is not is left out. Players and image loaders open these addresses
// as given, so a "file:" or "javascript:" one must not reach them.
ParsedFeed withWebAddressesOnly(ParsedFeed feed, const QUrl &feedUrl);

// The feed addresses of an OPML 1 or 2 document (outlines with "xmlUrl", at any
// depth), each once, in document order. Throws FeedError.
QList<QString> parseOpml(const QByteArray &document);

} // namespace halcyra::server
