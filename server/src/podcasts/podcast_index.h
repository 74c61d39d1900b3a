#pragma once

#include "net/guarded_fetch.h"

#include <qcorotask.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <memory>

namespace halcyra::server {

// Podcast discovery: shows that the catalogue does not hold yet, from an index.
// The index is a JSON array of shows ({"title", "author", "feed_url",
// "image_url", "description", "categories", "homepage"}), read from a file, or
// the same array answered by a search service at GET <url>?q=<text>&limit=<n>.
class PodcastIndex {
public:
    static constexpr int searchTimeoutMs = 8000;

    PodcastIndex(QString file, QUrl service, GuardedFetcher &fetcher);

    bool configured() const { return !m_file.isEmpty() || !m_service.isEmpty(); }
    // Matches of `q` (in title, author or categories, case-insensitive) as the app's show objects
    // with an empty "show_id". Throws ApiError 502 when the index cannot be read.
    QCoro::Task<QJsonArray> search(QString q, int limit);

    // One show of the index with the text a search looks in.
    struct Entry {
        QString haystack; // title, author and categories in lower case
        QJsonObject show;
    };
    using Entries = std::shared_ptr<const QList<Entry>>;

private:
    // The file's shows, read and parsed off the event loop when the file changed since the last read.
    QCoro::Task<Entries> fileEntries();

    QString m_file;
    QUrl m_service;
    GuardedFetcher &m_fetcher;
    Entries m_fileEntries;
    QDateTime m_fileModified;
    qint64 m_fileSize = -1;
};

} // namespace halcyra::server
