#pragma once

#include "auth/authenticator.h"
#include "http/router.h"
#include "storage/sql_pool.h"
#include "storage/user_data_store.h"

namespace halcyra::server {

// /api/podcasts/now-playing: one record per user, shared by the user's devices.
class NowPlayingRoutes {
public:
    static constexpr qsizetype maxBodyBytes = 256 * 1024;

    NowPlayingRoutes(Authenticator &auth, SqlPool &sql);
    void addTo(Router &router);

private:
    QCoro::Task<Reply> put(const ApiRequest &request);
    QCoro::Task<Reply> get(const ApiRequest &request);

    Authenticator &m_auth;
    SqlPool &m_sql;
};

} // namespace halcyra::server
