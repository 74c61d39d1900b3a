#pragma once

#include "demo/demo_library.h"
#include "http/router.h"

namespace halcyra::server {

// /demo/<name>: the built-in demo stations as live streams, and their icons.
class DemoRoutes {
public:
    explicit DemoRoutes(const DemoLibrary &library);
    void addTo(Router &router);

private:
    QCoro::Task<Reply> stream(const ApiRequest &request);
    QCoro::Task<Reply> favicon(const ApiRequest &request);
    const DemoStation &stationOf(const ApiRequest &request) const;

    const DemoLibrary &m_library;
};

} // namespace halcyra::server
