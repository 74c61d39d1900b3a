#pragma once

#include "auth/authenticator.h"
#include "http/router.h"
#include "storage/sql_pool.h"
#include "storage/user_data_store.h"

namespace halcyra::server {

// The signed-in user's own stations under /api/my-stations.
class MyStationsRoutes {
public:
    MyStationsRoutes(Authenticator &auth, SqlPool &sql);
    void addTo(Router &router);

private:
    QCoro::Task<Reply> list(const ApiRequest &request);
    QCoro::Task<Reply> create(const ApiRequest &request);
    QCoro::Task<Reply> update(const ApiRequest &request);
    QCoro::Task<Reply> remove(const ApiRequest &request);

    Authenticator &m_auth;
    SqlPool &m_sql;
};

} // namespace halcyra::server
