#pragma once

#include "auth/authenticator.h"
#include "http/router.h"

namespace halcyra::server {

// POST /api/register-oidc: creates the account of the token's subject.
class AccountRoutes {
public:
    AccountRoutes(Authenticator &auth, UserStore &users);
    void addTo(Router &router);

private:
    QCoro::Task<Reply> registerOidc(const ApiRequest &request);

    Authenticator &m_auth;
    UserStore &m_users;
};

} // namespace halcyra::server
