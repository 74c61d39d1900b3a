#pragma once

#include "auth/authenticator.h"
#include "discovery/stream_discovery.h"
#include "http/router.h"

namespace halcyra::server {

// POST /api/radio/discover-stream: the streams behind a station's website.
class DiscoveryRoutes {
public:
    DiscoveryRoutes(Authenticator &auth, StreamDiscovery &discovery);
    void addTo(Router &router);

private:
    QCoro::Task<Reply> discover(const ApiRequest &request);

    Authenticator &m_auth;
    StreamDiscovery &m_discovery;
};

} // namespace halcyra::server
