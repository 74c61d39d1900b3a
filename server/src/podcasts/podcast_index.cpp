/*
 * Answers discovery searches from an index of shows, read either from a local JSON file or from a
 * remote search service reached through the guarded fetcher. Both sources go through parseIndex,
 * which turns each entry that has a feed address into a lower-case search text and a show object
 * shaped like the app's. The file's parsed entries are cached and reused until the file's
 * modification time or size changes. search then keeps, in index order, the entries whose text
 * contains the trimmed, lower-cased query, up to the limit.
 */
#include "podcasts/podcast_index.h"

#include "http/api_request.h"
#include "util/off_thread.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrlQuery>

namespace halcyra::server {

namespace {

// Caps both the index file and the service's answer; a larger file fails as unreadable.
constexpr qint64 maxIndexBytes = 16LL * 1024 * 1024;

// An array value (such as a list of categories) is joined with ", "; any other value that is not a
// string gives an empty text. The result is cut to `maxLength` characters.
QString indexText(const QJsonObject &object, const char *key, qsizetype maxLength = 4000)
{
    const QJsonValue value = object.value(QLatin1String(key));
    const QString string = value.isArray() ? value.toVariant().toStringList().join(QStringLiteral(", ")) : value.toString();
    return string.left(maxLength);
}

// The empty "show_id", zero episodes and null last date mark a show the catalogue has not read
// yet.
QJsonObject showJson(const QJsonObject &entry)
{
    return QJsonObject{{QStringLiteral("show_id"), QString()},
                       {QStringLiteral("feed_url"), indexText(entry, "feed_url", 2048)},
                       {QStringLiteral("title"), indexText(entry, "title")},
                       {QStringLiteral("author"), indexText(entry, "author")},
                       {QStringLiteral("description"), indexText(entry, "description", 20000)},
                       {QStringLiteral("image_url"), indexText(entry, "image_url", 2048)},
                       {QStringLiteral("homepage"), indexText(entry, "homepage", 2048)},
                       {QStringLiteral("categories"), indexText(entry, "categories")},
                       {QStringLiteral("episode_count"), 0},
                       {QStringLiteral("last_published_at"), QJsonValue()}};
}

[[noreturn]] void indexFailed(const QString &why)
{
    throw ApiError(502, QStringLiteral("upstream_failed"), QStringLiteral("Podcast index: ") + why);
}

// A value that is not an object reads as an empty one, and is dropped with every other entry
// lacking a feed address.
PodcastIndex::Entries parseIndex(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        indexFailed(QStringLiteral("expected a JSON array of shows"));
    QList<PodcastIndex::Entry> entries;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject entry = value.toObject();
        if (indexText(entry, "feed_url").isEmpty())
            continue;
        entries.append(PodcastIndex::Entry{
            .haystack = (indexText(entry, "title") + u' ' + indexText(entry, "author") + u' ' + indexText(entry, "categories")).toLower(),
            .show = showJson(entry)});
    }
    return std::make_shared<const QList<PodcastIndex::Entry>>(std::move(entries));
}

PodcastIndex::Entries readIndexFile(const QString &path)
{
    QFile file(path);
    // A missing file and one over the cap both end in ApiError 502.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxIndexBytes)
        indexFailed(QStringLiteral("the index file cannot be read"));
    return parseIndex(file.readAll());
}

} // namespace

PodcastIndex::PodcastIndex(QString file, QUrl service, GuardedFetcher &fetcher)
    : m_file(std::move(file))
    , m_service(std::move(service))
    , m_fetcher(fetcher)
{
}

QCoro::Task<PodcastIndex::Entries> PodcastIndex::fileEntries()
{
    const QFileInfo info(m_file);
    // A cache hit needs loaded entries and an unchanged stamp: the same modification time and the
    // same size.
    if (m_fileEntries && info.lastModified() == m_fileModified && info.size() == m_fileSize) {
        Entries cached = m_fileEntries;
        co_return cached;
    }
    // Only the path is captured, so the worker thread never touches this object.
    const auto read = [path = m_file] { return readIndexFile(path); };
    Entries loaded = co_await offThread(read);
    // The stamp was taken before the read, so a file changed during the read is read again on the
    // next call.
    m_fileEntries = loaded;
    m_fileModified = info.lastModified();
    m_fileSize = info.size();
    co_return loaded;
}

QCoro::Task<QJsonArray> PodcastIndex::search(QString q, int limit)
{
    Entries entries;
    if (!m_file.isEmpty()) {
        QCoro::Task<Entries> reading = fileEntries();
        entries = co_await reading;
    } else if (!m_service.isEmpty()) {
        // The service gets the raw query and limit, but its answer is still filtered here like the
        // file's.
        QUrl url = m_service;
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("q"), q);
        query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
        url.setQuery(query);
        const FetchRequest request{.url = url, .accept = "application/json"};
        const FetchResult fetched
            = co_await m_fetcher.get(request, FetchLimits{.maxBytes = maxIndexBytes, .timeoutMs = searchTimeoutMs});
        // Any fetch that did not complete with a 2xx status fails with 502, naming the fetcher's
        // error or else the status, e.g. "Podcast index: answered 404".
        if (fetched.outcome != FetchResult::Outcome::ok || fetched.status < 200 || fetched.status > 299)
            indexFailed(fetched.error.isEmpty() ? QStringLiteral("answered %1").arg(fetched.status) : fetched.error);
        entries = parseIndex(fetched.body);
    }
    // A blank query matches every entry, since every text contains the empty string.
    const QString needle = q.trimmed().toLower();
    QJsonArray found;
    // With neither source configured, `entries` stays null and nothing is found.
    for (const Entry &entry : entries ? *entries : QList<Entry>()) {
        if (!entry.haystack.contains(needle))
            continue;
        found.append(entry.show);
        if (found.size() >= limit)
            break;
    }
    co_return found;
}

} // namespace halcyra::server
