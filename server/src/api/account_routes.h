#pragma once

#include "auth/authenticator.h"
#include "http/router.h"
#include "storage/sql_pool.h"

namespace halcyra::server {

// POST /api/register-oidc: creates the account of the token's subject.
class AccountRoutes {
public:
    AccountRoutes(Authenticator &auth, SqlPool &sql);
    void addTo(Router &router);

private:
    QCoro::Task<Reply> registerOidc(const ApiRequest &request);

    Authenticator &m_auth;
    SqlPool &m_sql;
};

} // namespace halcyra::server
