#include "api/now_playing_routes.h"

#include "http/json_input.h"

namespace halcyra::server {

namespace {

// Keeps only the known keys, checked; the item itself is stored as given.
QJsonObject recordFromBody(const ApiRequest &request)
{
    const QJsonObject body = json::bodyObject(request);
    QJsonObject item = json::requiredObject(body, QStringLiteral("item"));
    const QString type = json::requiredString(item, QStringLiteral("type"), 50);
    if (type == u"radio")
        json::requiredObject(item, QStringLiteral("station"));
    if (type == u"podcast")
        json::requiredObject(item, QStringLiteral("episode"));
    return QJsonObject{
        {QStringLiteral("item"), item},
        {QStringLiteral("position_seconds"),
         json::optionalInteger(body, QStringLiteral("position_seconds"), 0, 100LL * 24 * 3600).value_or(0)},
        {QStringLiteral("is_playing"), json::requiredBool(body, QStringLiteral("is_playing"))},
        {QStringLiteral("device_id"), json::requiredString(body, QStringLiteral("device_id"), 200)},
        {QStringLiteral("device_name"), json::optionalString(body, QStringLiteral("device_name"), 200)},
    };
}

} // namespace

NowPlayingRoutes::NowPlayingRoutes(Authenticator &auth, SqlPool &sql)
    : m_auth(auth)
    , m_sql(sql)
{
}

void NowPlayingRoutes::addTo(Router &router)
{
    router.add("PUT", QStringLiteral("/api/podcasts/now-playing"), [this](const ApiRequest &r) { return put(r); },
               maxBodyBytes);
    router.add("GET", QStringLiteral("/api/podcasts/now-playing"), [this](const ApiRequest &r) { return get(r); });
}

QCoro::Task<Reply> NowPlayingRoutes::put(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const QJsonObject record = recordFromBody(request);
    const auto work = [id = user.id, record](Database &db) { return UserDataStore(db.handle()).putNowPlaying(id, record); };
    co_return Reply::json(co_await m_sql.run(work));
}

QCoro::Task<Reply> NowPlayingRoutes::get(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const auto work = [id = user.id](Database &db) { return UserDataStore(db.handle()).nowPlaying(id); };
    const std::optional<QJsonObject> record = co_await m_sql.run(work);
    // No report yet is an empty record rather than 404: a client's heartbeat then reports
    // itself (no "device_id") and its banner finds no item, with nothing to log as a failure.
    co_return Reply::json(record.value_or(QJsonObject()));
}

} // namespace halcyra::server
