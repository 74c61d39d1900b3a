#pragma once

#include "directory/directory_upstream.h"
#include "directory/search_cache.h"
#include "http/rate_limiter.h"
#include "http/router.h"
#include "storage/sql_pool.h"
#include "storage/station_store.h"

namespace halcyra::server {

// The station directory under /api/radio: from the local catalogue, or from an
// upstream directory when one is configured.
class RadioRoutes {
public:
    static constexpr int defaultLimit = 100;
    static constexpr int maxLimit = 500;
    static constexpr int maxOffset = 1000000;

    // `clicksPerMinute`: station clicks a minute from one client address (0: no limit); past it, 429.
    // searchCacheBytes: room for recent search answers; 0 keeps none.
    RadioRoutes(SqlPool &sql, DirectoryUpstream *upstream, int clicksPerMinute, qsizetype searchCacheBytes);
    void addTo(Router &router);
    // This node's address as clients reach it: stations stored with paths on this service
    // (the demo stations) are answered below it.
    void setPublicUrl(const QString &url) { m_publicUrl = url; }

private:
    QCoro::Task<Reply> byTag(const ApiRequest &request);
    QCoro::Task<Reply> byCountry(const ApiRequest &request);
    QCoro::Task<Reply> tags(const ApiRequest &request);
    QCoro::Task<Reply> countries(const ApiRequest &request);
    QCoro::Task<Reply> top(const ApiRequest &request, bool byClicks);
    QCoro::Task<Reply> search(const ApiRequest &request);
    QCoro::Task<Reply> similar(const ApiRequest &request);
    QCoro::Task<Reply> click(const ApiRequest &request);
    QCoro::Task<Reply> cachedCounts(bool tags);

    // The /tags and /countries answers, kept until the catalogue's version changes
    // (an import on any node bumps it).
    struct CountsCache {
        qint64 version = -1;
        QByteArray body;
    };

    // Answers are served for at most 5 s.
    static constexpr qint64 searchCacheAgeMs = 5000;

    SqlPool &m_sql;
    SearchCache m_searches;
    CountsCache m_tags;
    CountsCache m_countries;
    DirectoryUpstream *m_upstream;
    QString m_publicUrl;
    RateLimiter m_clicks;
};

} // namespace halcyra::server
