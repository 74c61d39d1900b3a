#pragma once

#include "podcasts/feed_parser.h"

#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>

#include <optional>

namespace halcyra::server {

struct ShowRecord {
    QString showId, feedUrl, title, author, description, imageUrl, homepage, categories, lastPublishedAt, source;
    qint64 episodeCount = 0;
    QString etag, lastModified; // for the next conditional fetch
    // The app's Podcast keys, with the service's own paths below the answering node's address.
    QJsonObject toJson(const QString &publicUrl) const;
    // A feed the service holds itself (stored as a path): never fetched.
    bool isLocalFeed() const { return feedUrl.startsWith(u'/'); }
};

// Addresses of the service's own content (the demo podcasts) are stored as paths
// ("/demo/…"), the same for every node sharing the catalogue; each node answers them below
// its own public address. Other addresses are answered as stored.
QString addressBelow(const QString &address, const QString &publicUrl);
// The same for an episode object's `audio_url` and `image_url`.
QJsonObject episodeBelow(QJsonObject episode, const QString &publicUrl);

struct EpisodePosition {
    qint64 positionSeconds = 0;
    std::optional<qint64> durationSeconds;
    bool completed = false;
    QString clientUpdatedAt; // UTC, "yyyy-MM-ddTHH:mm:ss.zzzZ", so that text order is time order
};

// The podcast catalogue (shared by everyone) and each user's subscriptions and positions.
class PodcastStore {
public:
    explicit PodcastStore(QSqlDatabase &db);

    std::optional<ShowRecord> show(const QString &showId);
    std::optional<ShowRecord> showByFeed(const QString &feedUrl);
    QList<ShowRecord> shows(const QString &search, int limit, int offset);
    QList<ShowRecord> allShows();
    // The fetched shows at least one user follows: the ones worth refreshing.
    QList<ShowRecord> followedShows();
    qint64 count();
    // Stores a fetched feed: the show's texts and its episodes (new ones added, known ones
    // updated; episodes that left the feed stay), in short transactions of `batchEpisodes`
    // so that other writers are not held up; past `maxEpisodes` the oldest episodes go.
    // Gives the stored show.
    static constexpr int batchEpisodes = 250;
    ShowRecord storeFeed(const ShowRecord &show, const ParsedFeed &feed, int maxEpisodes);
    QList<QJsonObject> episodes(const QString &showId, int limit, int offset);
    std::optional<QString> showOfEpisode(const QString &episodeId);

    QList<ShowRecord> subscriptions(const QString &userId);
    void subscribe(const QString &userId, const QString &showId);
    void unsubscribe(const QString &userId, const QString &showId);

    // Last write wins by the client's time: an older write than the stored one changes nothing.
    void putPosition(const QString &userId, const QString &episodeId, const QString &showId, const EpisodePosition &p);
    std::optional<EpisodePosition> position(const QString &userId, const QString &episodeId);
    // The user's progress in the show's episodes, a missing duration filled from the episode's.
    QList<QJsonObject> progress(const QString &userId, const QString &showId);

private:
    QSqlDatabase &m_db;
};

// The id of the episode within its show: from the feed's GUID, else its audio address, else title and date.
QString episodeIdFor(const QString &showId, const ParsedEpisode &episode);
QString showIdFor(const QString &feedUrl);
// At most `count` episodes, the newest by date (undated ones last), in that order.
QList<ParsedEpisode> newestEpisodes(const QList<ParsedEpisode> &episodes, int count);

} // namespace halcyra::server
