#pragma once

#include "auth/authenticator.h"
#include "http/router.h"
#include "storage/sql_pool.h"
#include "storage/user_data_store.h"

namespace halcyra::server {

// The signed-in user's own stations under /api/my-stations.
class MyStationsRoutes {
public:
    static constexpr int maxPage = 1000000;

    // `maxStations`: how many stations one user may keep; a new one past it answers 429.
    MyStationsRoutes(Authenticator &auth, SqlPool &sql, int maxStations);
    void addTo(Router &router);

private:
    QCoro::Task<Reply> list(const ApiRequest &request);
    QCoro::Task<Reply> create(const ApiRequest &request);
    QCoro::Task<Reply> update(const ApiRequest &request);
    QCoro::Task<Reply> remove(const ApiRequest &request);

    Authenticator &m_auth;
    SqlPool &m_sql;
    int m_maxStations;
};

} // namespace halcyra::server
