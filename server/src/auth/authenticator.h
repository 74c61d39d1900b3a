#pragma once

#include "auth/identity_client.h"
#include "http/api_request.h"
#include "http/rate_limiter.h"
#include "storage/sql_pool.h"
#include "storage/user_store.h"

namespace halcyra::server {

// Finds the caller of a request: bearer token in "Authorization", or the
// "session" query parameter for addresses that players open by themselves.
class Authenticator {
public:
    // `tokenChecksPerMinute`: per client address, tokens not yet known that may be taken to the
    // identity provider (0: no limit); past it, 429.
    Authenticator(IdentityClient &identities, SqlPool &sql, int tokenChecksPerMinute = 0);

    static QByteArray tokenOf(const ApiRequest &request);
    // A head check for uploads: the 401 that requireIdentity would give for a missing or
    // oversized token, before the body is stored.
    static std::optional<Reply> refuseWithoutToken(const ApiRequest &head);
    // A head check for uploads: the token is checked with the identity provider (or its
    // remembered answer) before any body byte is stored. Throws like requireIdentity.
    QCoro::Task<std::optional<Reply>> checkUploadHead(ApiRequest head);

    // Throws ApiError 401 when the token is absent or rejected.
    QCoro::Task<Identity> requireIdentity(const ApiRequest &request);
    // The caller's account (created on first use); throws like requireIdentity.
    QCoro::Task<UserRecord> requireUser(const ApiRequest &request);
    // None without a token; a token that is present must be valid.
    QCoro::Task<std::optional<UserRecord>> optionalUser(const ApiRequest &request);

private:
    IdentityClient &m_identities;
    SqlPool &m_sql;
    RateLimiter m_tokenChecks;
};

} // namespace halcyra::server
