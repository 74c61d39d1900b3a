/*
 * Adds the POST route that creates a user record for the caller's identity. It answers 201 with
 * the new id, or 409 when the store creates nothing.
 */
#include "api/account_routes.h"

#include "http/json_input.h"

namespace halcyra::server {

AccountRoutes::AccountRoutes(Authenticator &auth, SqlPool &sql)
    : m_auth(auth)
    , m_sql(sql)
{
}

void AccountRoutes::addTo(Router &router)
{
    router.add("POST", QStringLiteral("/api/register-oidc"), [this](const ApiRequest &r) { return registerOidc(r); });
}

QCoro::Task<Reply> AccountRoutes::registerOidc(const ApiRequest &request)
{
    // The identity is required before the body is looked at.
    const Identity identity = co_await m_auth.requireIdentity(request);
    if (!request.body.trimmed().isEmpty())
        json::bodyObject(request); // the app sends "{}"; anything else must still be a JSON object
    const auto work = [identity](Database &db) {
        return UserStore(db.handle()).create(identity.subject, identity.preferredUsername);
    };
    const std::optional<UserRecord> created = co_await m_sql.run(work);
    // An empty result from the store becomes 409 with an empty JSON object.
    if (!created)
        co_return Reply::json(QJsonObject(), 409);
    QJsonObject answer{{QStringLiteral("user_id"), created->id}};
    // An empty username is left out of the answer rather than sent as an empty string.
    if (!created->username.isEmpty())
        answer.insert(QStringLiteral("username"), created->username);
    co_return Reply::json(answer, 201);
}

} // namespace halcyra::server
