#pragma once

#include "api_base.h"
#include "models/podcast.h"

#include <QDateTime>
#include <QJsonObject>

#include <chrono>

namespace halcyra {

// What on-demand playback reports about one episode; sent in this field order.
struct EpisodePositionUpdate {
    qint64 positionSeconds = 0;
    std::optional<qint64> durationSeconds; // sent only when known
    bool completed = false;
    QDateTime clientUpdatedAt;             // the caller's clock, sent as ISO 8601 text
};

// One device's report of what it plays; sent in this field order.
struct NowPlayingReport {
    QByteArray item; // JSON text of the item object (see podcastNowPlayingItem)
    qint64 positionSeconds = 0;
    bool isPlaying = false;
    QString deviceId;
    QString deviceName;
};

// The service's podcasts: subscriptions, catalogue, episodes, progress, discovery, feeds,
// OPML import, episode positions and the cross-device now-playing record. "session" goes
// out as a query parameter only when the client has no bearer token. Every request has
// 12 s unless told otherwise; the OPML import has 180 s, since the service fetches every feed.
class PodcastApi : public ApiBase {
public:
    using Session = std::optional<QString>;
    static constexpr std::chrono::seconds requestTimeLimit{12};
    static constexpr std::chrono::seconds opmlImportTimeLimit{180};

    explicit PodcastApi(QString baseAddress, std::shared_ptr<HttpClient> http = nullptr,
                        Timeout timeout = requestTimeLimit);

    QCoro::Task<QList<Podcast>> subscriptions(Session session) const;
    QCoro::Task<> subscribe(QString showId, Session session) const;
    QCoro::Task<> unsubscribe(QString showId, Session session) const;
    // "q" is sent only when it is present and not empty.
    QCoro::Task<QList<Podcast>> shows(int limit, int offset, std::optional<QString> q) const;
    QCoro::Task<QList<PodcastEpisode>> episodes(QString showId, int limit, int offset = 0) const;
    QCoro::Task<QList<EpisodeProgress>> progress(QString showId, Session session) const;
    // Shows the catalogue does not hold yet; an empty text asks nothing and gives nothing.
    QCoro::Task<QList<Podcast>> discover(QString q) const;
    // source: "user" (typed address) or "index" (from discovery). The added show.
    QCoro::Task<Podcast> addFeed(QString feedUrl, Session session, QString source = QStringLiteral("user")) const;
    // The whole document as text; the service's answer ("added", "failed") unchanged.
    QCoro::Task<QJsonObject> importOpml(QString opml, Session session) const;
    // The update and the report are read before the first suspension, so a reference is safe.
    // Callers: build a report in a named local first; GCC 12 destroys the nested temporaries
    // of an initialiser written inside a co_await expression twice.
    QCoro::Task<> putPosition(QString episodeId, Session session, const EpisodePositionUpdate &update) const;
    QCoro::Task<QJsonObject> getPosition(QString episodeId, Session session) const;
    QCoro::Task<> putNowPlaying(const NowPlayingReport &report, Session session) const;
    QCoro::Task<QJsonObject> getNowPlaying(Session session) const;

    // The body texts, in the service's key order.
    static QByteArray positionBody(const EpisodePositionUpdate &update);
    static QByteArray nowPlayingBody(const NowPlayingReport &report);

private:
    QCoro::Task<QJsonObject> sendForObject(QByteArray method, QUrl address, std::optional<QString> body = std::nullopt,
                                           Timeout timeout = std::nullopt) const;
    QCoro::Task<> sendForNothing(QByteArray method, QUrl address, std::optional<QString> body = std::nullopt) const;
};

// {"type":"podcast","episode":…,"show":…}: the now-playing item for an episode.
QByteArray podcastNowPlayingItem(const PodcastEpisode &episode, const Podcast &show);

} // namespace halcyra
