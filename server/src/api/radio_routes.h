#pragma once

#include "directory/directory_upstream.h"
#include "http/router.h"
#include "storage/station_store.h"

namespace halcyra::server {

// The station directory under /api/radio: from the local catalogue, or from an
// upstream directory when one is configured.
class RadioRoutes {
public:
    static constexpr int defaultLimit = 100;
    static constexpr int maxLimit = 500;
    static constexpr int maxOffset = 1000000;

    RadioRoutes(StationStore &stations, DirectoryUpstream *upstream);
    void addTo(Router &router);

private:
    QCoro::Task<Reply> byTag(const ApiRequest &request);
    QCoro::Task<Reply> byCountry(const ApiRequest &request);
    QCoro::Task<Reply> tags(const ApiRequest &request);
    QCoro::Task<Reply> countries(const ApiRequest &request);
    QCoro::Task<Reply> top(const ApiRequest &request, bool byClicks);
    QCoro::Task<Reply> search(const ApiRequest &request);
    QCoro::Task<Reply> similar(const ApiRequest &request);
    QCoro::Task<Reply> click(const ApiRequest &request);

    StationStore &m_stations;
    DirectoryUpstream *m_upstream;
};

} // namespace halcyra::server
