/*
 * Keeps the shared podcast catalogue (shows and their episodes) and each user's subscriptions and
 * playback positions in SQL tables, with every statement going through runSql. Show reads select
 * the fixed showColumns list, which readShow turns into a ShowRecord by column index. Feed
 * refreshes go through storeFeed: it upserts the show row, upserts the newest episodes in batches,
 * trims old episodes, then reads the show back. Stored ids come from showIdFor and episodeIdFor,
 * so the same feed and item always map to the same rows across refreshes. Positions and progress
 * join back to those episode ids.
 */
#include "storage/podcast_store.h"

#include "podcasts/feed_values.h"
#include "storage/sql.h"

#include <QDateTime>
#include <QSet>
#include <QSqlError>

#include <algorithm>

namespace halcyra::server {

namespace {

// Column order is fixed: readShow reads by index, so a column added or moved here must be mirrored
// there. The last column is a correlated count of the show's episodes, computed on every read
// rather than stored.
const QString showColumns = QStringLiteral(
    "s.show_id, s.feed_url, s.title, s.author, s.description, s.image_url, s.homepage, s.categories, "
    "s.last_published_at, s.source, s.etag, s.last_modified, "
    "(SELECT COUNT(*) FROM podcast_episodes e WHERE e.show_id = s.show_id)");

ShowRecord readShow(const QSqlQuery &q)
{
    // Indexes are not in column order because designated initializers must follow ShowRecord's
    // field order: episodeCount (column 12) comes before etag (10) and lastModified (11) in the
    // struct.
    return ShowRecord{.showId = q.value(0).toString(), .feedUrl = q.value(1).toString(),
                      .title = q.value(2).toString(), .author = q.value(3).toString(),
                      .description = q.value(4).toString(), .imageUrl = q.value(5).toString(),
                      .homepage = q.value(6).toString(), .categories = q.value(7).toString(),
                      .lastPublishedAt = q.value(8).toString(), .source = q.value(9).toString(),
                      .episodeCount = q.value(12).toLongLong(), .etag = q.value(10).toString(),
                      .lastModified = q.value(11).toString()};
}

QList<ShowRecord> readShows(QSqlQuery &q)
{
    QList<ShowRecord> shows;
    while (q.next())
        shows << readShow(q);
    return shows;
}

// An empty date becomes JSON null, so clients see null rather than "" for a show or episode
// without a date.
QJsonValue dateOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

// The prefix keeps show keys apart from episode keys passed to stableId; the same feed address
// always gives the same show id.
QString showIdFor(const QString &feedUrl)
{
    return stableId(QStringLiteral("show\n") + feedUrl);
}

// The kind prefix ("guid", "audio", "title") keeps, say, a GUID that equals some other item's
// audio address from producing the same key. For a GUID "abc" in show S the input to stableId is
// S, newline, "guid", newline, "abc". Changing this derivation changes every episode id, so stored
// positions would no longer match freshly stored episodes.
QString episodeIdFor(const QString &showId, const ParsedEpisode &e)
{
    QString key;
    if (!e.guid.isEmpty())
        key = u"guid\n" + e.guid;
    else if (!e.audioUrl.isEmpty())
        key = u"audio\n" + e.audioUrl;
    else
        key = u"title\n" + e.title + u'\n' + e.publishedAt;
    return stableId(showId + u'\n' + key);
}

QString addressBelow(const QString &address, const QString &publicUrl)
{
    // Only addresses starting with "/demo/" are rewritten; with publicUrl P, "/demo/a.mp3" becomes
    // P + "/demo/a.mp3", while a full external address or any other path is returned unchanged.
    return address.startsWith(QStringLiteral("/demo/")) ? QString(publicUrl + address) : address;
}

QJsonObject episodeBelow(QJsonObject episode, const QString &publicUrl)
{
    // A missing key reads as an empty string and stays empty, so both keys are always present in
    // the result.
    for (const QString &key : {QStringLiteral("audio_url"), QStringLiteral("image_url")})
        episode.insert(key, addressBelow(episode.value(key).toString(), publicUrl));
    return episode;
}

// etag, lastModified and source are left out: they serve the fetcher, not clients.
QJsonObject ShowRecord::toJson(const QString &publicUrl) const
{
    return QJsonObject{{QStringLiteral("show_id"), showId},
                       {QStringLiteral("feed_url"), addressBelow(feedUrl, publicUrl)},
                       {QStringLiteral("title"), title},          {QStringLiteral("author"), author},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("image_url"), addressBelow(imageUrl, publicUrl)},
                       {QStringLiteral("homepage"), addressBelow(homepage, publicUrl)},
                       {QStringLiteral("categories"), categories},
                       {QStringLiteral("episode_count"), episodeCount},
                       {QStringLiteral("last_published_at"), dateOrNull(lastPublishedAt)}};
}

PodcastStore::PodcastStore(QSqlDatabase &db)
    : m_db(db)
{
}

std::optional<ShowRecord> PodcastStore::show(const QString &showId)
{
    QSqlQuery q = runSql(m_db, u"SELECT " + showColumns + u" FROM podcast_shows s WHERE s.show_id = ?", {showId});
    if (!q.next())
        return std::nullopt;
    return readShow(q);
}

std::optional<ShowRecord> PodcastStore::showByFeed(const QString &feedUrl)
{
    QSqlQuery q = runSql(m_db, u"SELECT " + showColumns + u" FROM podcast_shows s WHERE s.feed_url = ?", {feedUrl});
    if (!q.next())
        return std::nullopt;
    return readShow(q);
}

// The search is lowercased to match search_text, which storeFeed stores lowercased;
// containsPattern escapes with '!', matching the ESCAPE clause. Ordering by show_id after title
// keeps pages stable when titles repeat.
QList<ShowRecord> PodcastStore::shows(const QString &search, int limit, int offset)
{
    QSqlQuery q = search.isEmpty()
        ? runSql(m_db, u"SELECT " + showColumns + u" FROM podcast_shows s ORDER BY s.title, s.show_id LIMIT ? OFFSET ?",
                 {limit, offset})
        : runSql(m_db,
                 u"SELECT " + showColumns
                     + u" FROM podcast_shows s WHERE s.search_text LIKE ? ESCAPE '!' ORDER BY s.title, s.show_id "
                       u"LIMIT ? OFFSET ?",
                 {containsPattern(search.toLower()), limit, offset});
    return readShows(q);
}

QList<ShowRecord> PodcastStore::allShows()
{
    QSqlQuery q = runSql(m_db, u"SELECT " + showColumns + u" FROM podcast_shows s ORDER BY s.show_id");
    return readShows(q);
}

// The EXISTS test lists each followed show once, however many users follow it.
QList<ShowRecord> PodcastStore::followedShows()
{
    QSqlQuery q = runSql(m_db, u"SELECT " + showColumns
                                   + u" FROM podcast_shows s WHERE EXISTS (SELECT 1 FROM podcast_subscriptions u "
                                     u"WHERE u.show_id = s.show_id) ORDER BY s.show_id");
    return readShows(q);
}

qint64 PodcastStore::count()
{
    QSqlQuery q = runSql(m_db, QStringLiteral("SELECT COUNT(*) FROM podcast_shows"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The show is upserted first so episode rows have their show. On conflict, feed_url, source and
// created_at keep their first stored values. latest is the largest publishedAt by text comparison,
// so dates must sort as text; with no dated episode it stays empty and is passed through orNull.
ShowRecord PodcastStore::storeFeed(const ShowRecord &show, const ParsedFeed &feed, int maxEpisodes)
{
    QString latest;
    for (const ParsedEpisode &e : feed.episodes)
        latest = qMax(latest, e.publishedAt);
    const QString searchText = (show.title + u' ' + show.author + u' ' + show.categories).toLower();
    runSql(m_db,
           QStringLiteral("INSERT INTO podcast_shows (show_id, feed_url, title, author, description, image_url, "
                          "homepage, categories, last_published_at, source, etag, last_modified, search_text, "
                          "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                          "ON CONFLICT (show_id) DO UPDATE SET title = excluded.title, author = excluded.author, "
                          "description = excluded.description, image_url = excluded.image_url, "
                          "homepage = excluded.homepage, categories = excluded.categories, "
                          "last_published_at = excluded.last_published_at, etag = excluded.etag, "
                          "last_modified = excluded.last_modified, search_text = excluded.search_text"),
           {show.showId, show.feedUrl, show.title, show.author, show.description, show.imageUrl, show.homepage,
            show.categories, orNull(latest), show.source, show.etag, show.lastModified, searchText,
            QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    // Prepared once and reused for every episode in every batch instead of calling runSql per row.
    QSqlQuery upsert(m_db);
    if (!upsert.prepare(QStringLiteral(
            "INSERT INTO podcast_episodes (episode_id, show_id, title, audio_url, description, duration_seconds, "
            "image_url, published_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (episode_id) DO UPDATE SET "
            "title = excluded.title, audio_url = excluded.audio_url, description = excluded.description, "
            "duration_seconds = excluded.duration_seconds, image_url = excluded.image_url, "
            "published_at = excluded.published_at")))
        throw StorageError("cannot prepare the episode upsert");
    QSet<QString> seen; // a feed that repeats a GUID: the first item wins
    // Trimming happens before deduplication, so a feed with repeated GUIDs can store fewer than
    // maxEpisodes rows.
    const QList<ParsedEpisode> newest = newestEpisodes(feed.episodes, maxEpisodes);
    for (qsizetype from = 0; from < newest.size(); from += batchEpisodes) {
        // seen lives outside the batches, so a duplicate id is skipped even when its first copy
        // was in an earlier batch.
        inTransaction(m_db, [&] {
            for (const ParsedEpisode &e : newest.mid(from, batchEpisodes)) {
                const QString id = episodeIdFor(show.showId, e);
                if (seen.contains(id))
                    continue;
                seen.insert(id);
                const QVariantList values{id, show.showId, e.title, e.audioUrl, e.description, orNull(e.durationSeconds),
                                          e.imageUrl, orNull(e.publishedAt)};
                for (int i = 0; i < values.size(); ++i) {
                    const QVariant &value = values.at(i);
                    // As in runSql: a null text is an empty text; only an invalid QVariant is NULL.
                    const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
                    // This repeats runSql's text handling by hand because the reused prepared
                    // query bypasses runSql.
                    upsert.bindValue(i, nullText ? QVariant(QStringLiteral("")) : value);
                }
                if (!upsert.exec())
                    throw StorageError("cannot store an episode: " + upsert.lastError().text().toStdString());
            }
        });
    }
    // A feed whose items change at every fetch must not grow the catalogue for ever.
    runSql(m_db,
           QStringLiteral("DELETE FROM podcast_episodes WHERE show_id = ? AND episode_id NOT IN (SELECT episode_id "
                          "FROM podcast_episodes WHERE show_id = ? ORDER BY published_at IS NULL, published_at DESC, "
                          "episode_id LIMIT ?)"),
           {show.showId, show.showId, maxEpisodes});
    // this-> is needed because the parameter named show hides the member function; the row was
    // just upserted, so the optional holds a value.
    return *this->show(show.showId);
}

// When all episodes fit they come back in the feed's order, unsorted. Otherwise, for [undated X,
// older A, newer B] and count 2, the sort gives B, A, X and the resize keeps B, A. Dates compare
// as text.
QList<ParsedEpisode> newestEpisodes(const QList<ParsedEpisode> &episodes, int count)
{
    if (episodes.size() <= count)
        return episodes;
    QList<ParsedEpisode> sorted = episodes;
    // Undated ones last; among equals the feed's own order (newest first, as feeds list them).
    std::stable_sort(sorted.begin(), sorted.end(), [](const ParsedEpisode &a, const ParsedEpisode &b) {
        return !a.publishedAt.isEmpty() && (b.publishedAt.isEmpty() || a.publishedAt > b.publishedAt);
    });
    sorted.resize(count);
    return sorted;
}

// A null duration maps to a default QJsonValue, which is JSON null.
QList<QJsonObject> PodcastStore::episodes(const QString &showId, int limit, int offset)
{
    QSqlQuery q = runSql(m_db,
                         QStringLiteral("SELECT episode_id, show_id, title, audio_url, description, duration_seconds, "
                                        "image_url, published_at FROM podcast_episodes WHERE show_id = ? "
                                        "ORDER BY published_at IS NULL, published_at DESC, episode_id LIMIT ? OFFSET ?"),
                         {showId, limit, offset});
    QList<QJsonObject> result;
    while (q.next()) {
        result << QJsonObject{
            {QStringLiteral("episode_id"), q.value(0).toString()},
            {QStringLiteral("show_id"), q.value(1).toString()},
            {QStringLiteral("title"), q.value(2).toString()},
            {QStringLiteral("audio_url"), q.value(3).toString()},
            {QStringLiteral("description"), q.value(4).toString()},
            {QStringLiteral("duration_seconds"), q.value(5).isNull() ? QJsonValue() : QJsonValue(q.value(5).toLongLong())},
            {QStringLiteral("image_url"), q.value(6).toString()},
            {QStringLiteral("published_at"), dateOrNull(q.value(7).toString())}};
    }
    return result;
}

std::optional<QString> PodcastStore::showOfEpisode(const QString &episodeId)
{
    QSqlQuery q = runSql(m_db, QStringLiteral("SELECT show_id FROM podcast_episodes WHERE episode_id = ?"), {episodeId});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

// The inner join leaves out a subscription whose show row is missing; ordering by created_at lists
// shows in the order the user followed them.
QList<ShowRecord> PodcastStore::subscriptions(const QString &userId)
{
    QSqlQuery q = runSql(m_db,
                         u"SELECT " + showColumns
                             + u" FROM podcast_subscriptions u JOIN podcast_shows s ON s.show_id = u.show_id "
                               u"WHERE u.user_id = ? ORDER BY u.created_at, s.show_id",
                         {userId});
    return readShows(q);
}

// A repeated subscribe changes nothing, so created_at keeps the first subscription time and the
// order in subscriptions() stays put.
void PodcastStore::subscribe(const QString &userId, const QString &showId)
{
    runSql(m_db,
           QStringLiteral("INSERT INTO podcast_subscriptions (user_id, show_id, created_at) VALUES (?, ?, ?) "
                          "ON CONFLICT (user_id, show_id) DO NOTHING"),
           {userId, showId, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)});
}

void PodcastStore::unsubscribe(const QString &userId, const QString &showId)
{
    runSql(m_db, QStringLiteral("DELETE FROM podcast_subscriptions WHERE user_id = ? AND show_id = ?"), {userId, showId});
}

// The WHERE on the update compares client_updated_at as text, which is time order only with the
// fixed format of EpisodePosition. An equal timestamp still overwrites, so a retried write lands;
// an incoming "…10.400Z" against a stored "…10.500Z" leaves the row as it is.
void PodcastStore::putPosition(const QString &userId, const QString &episodeId, const QString &showId,
                               const EpisodePosition &p)
{
    runSql(m_db,
           QStringLiteral("INSERT INTO podcast_positions (user_id, episode_id, show_id, position_seconds, "
                          "duration_seconds, completed, client_updated_at) VALUES (?, ?, ?, ?, ?, ?, ?) "
                          "ON CONFLICT (user_id, episode_id) DO UPDATE SET position_seconds = excluded.position_seconds, "
                          "duration_seconds = excluded.duration_seconds, completed = excluded.completed, "
                          "client_updated_at = excluded.client_updated_at "
                          "WHERE excluded.client_updated_at >= podcast_positions.client_updated_at"),
           {userId, episodeId, showId, p.positionSeconds, orNull(p.durationSeconds), p.completed ? 1 : 0,
            p.clientUpdatedAt});
}

std::optional<EpisodePosition> PodcastStore::position(const QString &userId, const QString &episodeId)
{
    QSqlQuery q = runSql(m_db,
                         QStringLiteral("SELECT position_seconds, duration_seconds, completed, client_updated_at "
                                        "FROM podcast_positions WHERE user_id = ? AND episode_id = ?"),
                         {userId, episodeId});
    if (!q.next())
        return std::nullopt;
    return EpisodePosition{.positionSeconds = q.value(0).toLongLong(),
                           .durationSeconds = q.value(1).isNull() ? std::nullopt : std::optional<qint64>(q.value(1).toLongLong()),
                           .completed = q.value(2).toInt() != 0,
                           .clientUpdatedAt = q.value(3).toString()};
}

// The inner join drops positions whose episode row is gone, for example trimmed by storeFeed.
QList<QJsonObject> PodcastStore::progress(const QString &userId, const QString &showId)
{
    QSqlQuery q = runSql(m_db,
                         QStringLiteral("SELECT p.episode_id, p.position_seconds, "
                                        "COALESCE(p.duration_seconds, e.duration_seconds), p.completed "
                                        "FROM podcast_positions p JOIN podcast_episodes e ON e.episode_id = p.episode_id "
                                        "WHERE p.user_id = ? AND p.show_id = ? ORDER BY p.client_updated_at, p.episode_id"),
                         {userId, showId});
    QList<QJsonObject> result;
    while (q.next()) {
        result << QJsonObject{
            {QStringLiteral("episode_id"), q.value(0).toString()},
            {QStringLiteral("position_seconds"), q.value(1).toLongLong()},
            {QStringLiteral("duration_seconds"), q.value(2).isNull() ? QJsonValue() : QJsonValue(q.value(2).toLongLong())},
            {QStringLiteral("completed"), q.value(3).toInt() != 0}};
    }
    return result;
}

} // namespace halcyra::server
