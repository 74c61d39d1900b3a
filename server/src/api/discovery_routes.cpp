/*
 * Exposes stream discovery to signed-in users: discover checks the caller, reads a "url" of up to
 * 2048 characters from the JSON body, awaits StreamDiscovery and returns its JSON object as the
 * reply.
 */
#include "api/discovery_routes.h"

#include "http/json_input.h"

namespace halcyra::server {

DiscoveryRoutes::DiscoveryRoutes(Authenticator &auth, StreamDiscovery &discovery)
    : m_auth(auth)
    , m_discovery(discovery)
{
}

void DiscoveryRoutes::addTo(Router &router)
{
    router.add("POST", QStringLiteral("/api/radio/discover-stream"), [this](const ApiRequest &r) { return discover(r); });
}

QCoro::Task<Reply> DiscoveryRoutes::discover(const ApiRequest &request)
{
    co_await m_auth.requireUser(request); // fetching for strangers would make the service an open proxy
    const QString website = json::requiredString(json::bodyObject(request), QStringLiteral("url"), 2048);
    QCoro::Task<QJsonObject> discovering = m_discovery.discover(website);
    co_return Reply::json(co_await discovering);
}

} // namespace halcyra::server
