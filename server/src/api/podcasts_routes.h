#pragma once

#include "auth/authenticator.h"
#include "http/router.h"
#include "podcasts/podcast_catalogue.h"
#include "podcasts/podcast_index.h"
#include "storage/sql_pool.h"

namespace halcyra::server {

// The podcast catalogue, discovery, feeds and OPML import (podcasts_routes.cpp),
// and each user's subscriptions, positions and progress (podcast_user_routes.cpp),
// under /api/podcasts.
class PodcastsRoutes {
public:
    static constexpr qsizetype opmlMaxBodyBytes = 4 * 1024 * 1024;

    PodcastsRoutes(Authenticator &auth, SqlPool &sql, PodcastCatalogue &catalogue, PodcastIndex &index);
    void addTo(Router &router);
    // The service's own content (the demo shows) is answered below this address.
    void setPublicUrl(const QString &publicUrl) { m_publicUrl = publicUrl; }

private:
    QCoro::Task<Reply> shows(const ApiRequest &request);
    QCoro::Task<Reply> episodes(const ApiRequest &request);
    QCoro::Task<Reply> discover(const ApiRequest &request);
    QCoro::Task<Reply> addFeed(const ApiRequest &request);
    QCoro::Task<Reply> importOpml(const ApiRequest &request);
    QCoro::Task<Reply> subscriptions(const ApiRequest &request);
    QCoro::Task<Reply> subscribe(const ApiRequest &request);
    QCoro::Task<Reply> unsubscribe(const ApiRequest &request);
    QCoro::Task<Reply> progress(const ApiRequest &request);
    QCoro::Task<Reply> putPosition(const ApiRequest &request);
    QCoro::Task<Reply> getPosition(const ApiRequest &request);

    QCoro::Task<ShowRecord> knownShow(QString showId);

    Authenticator &m_auth;
    SqlPool &m_sql;
    PodcastCatalogue &m_catalogue;
    PodcastIndex &m_index;
    QString m_publicUrl;
};

} // namespace halcyra::server
