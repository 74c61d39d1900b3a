#pragma once

#include "demo/demo_podcasts.h"
#include "http/router.h"

namespace halcyra::server {

// /demo/podcasts/<slug>/…: the demo podcasts' feeds (addresses below this node's public
// address), covers and episodes (with byte ranges, so that players seek).
class DemoPodcastRoutes {
public:
    explicit DemoPodcastRoutes(const DemoPodcasts &podcasts);
    void addTo(Router &router);
    void setPublicUrl(const QString &publicUrl) { m_publicUrl = publicUrl; }

private:
    QCoro::Task<Reply> feed(const ApiRequest &request);
    QCoro::Task<Reply> cover(const ApiRequest &request);
    QCoro::Task<Reply> episode(const ApiRequest &request);
    const DemoPodcast &podcastOf(const ApiRequest &request) const;

    const DemoPodcasts &m_podcasts;
    QString m_publicUrl;
};

} // namespace halcyra::server
