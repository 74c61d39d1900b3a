#pragma once

#include "auth/authenticator.h"
#include "http/rate_limiter.h"
#include "http/router.h"
#include "storage/sql_pool.h"
#include "storage/user_data_store.h"

namespace halcyra::server {

// POST /api/feedback: anonymous or signed in; answers 201.
class FeedbackRoutes {
public:
    static constexpr qsizetype maxMessageLength = 5000;

    // `perMinute`: messages a minute from one client address (0: no limit); past it, 429.
    FeedbackRoutes(Authenticator &auth, SqlPool &sql, int perMinute);
    void addTo(Router &router);

private:
    QCoro::Task<Reply> submit(const ApiRequest &request);

    Authenticator &m_auth;
    SqlPool &m_sql;
    RateLimiter m_limit;
};

} // namespace halcyra::server
