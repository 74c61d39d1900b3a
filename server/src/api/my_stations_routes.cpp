/*
 * Keeps each signed-in user's own list of stations. stationFromBody turns a request body into a
 * MyStation: stream addresses must pass strict checks, while a bad icon or homepage is resolved or
 * dropped by decorativeAddress. list, create, update and remove run UserDataStore calls on the SQL
 * pool under the caller's id. create checks the quota and writes in one transaction with the user
 * locked, so concurrent requests cannot push a list past the quota. update and remove answer 404
 * for a station not in the list.
 */
#include "api/my_stations_routes.h"

#include "http/json_input.h"
#include "storage/sql.h"

#include <QUrl>

namespace halcyra::server {

namespace {

constexpr qsizetype maxUuidLength = 64;
constexpr qsizetype maxOwnStationFieldLength = 2048;

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

// The icon and the website only decorate a station, and the directory's own records often
// carry "", "null" or a path there: such a value is dropped (a path from the site's root is
// resolved against the website first) instead of refusing a station that plays. The stream
// addresses stay strict.
QString decorativeAddress(const QString &value, const QString &homepage)
{
    const QUrl url(value, QUrl::StrictMode);
    if (isWebAddress(url))
        return value;
    const QUrl base(homepage, QUrl::StrictMode);
    // A leading "//" is excluded because it names a host of its own rather than a path from the
    // site's root.
    const bool rootPath = value.startsWith(u'/') && !value.startsWith(u"//");
    // Resolution needs a homepage that is itself a web address. With an empty homepage, as when
    // the homepage itself is checked, only a full web address survives.
    if (rootPath && url.isValid() && isWebAddress(base)) {
        const QUrl resolved = base.resolved(url);
        if (isWebAddress(resolved))
            return resolved.toString(QUrl::FullyEncoded);
    }
    // Anything else, such as "", "null" or a relative path, becomes empty, and the station is
    // stored without it.
    return {};
}

// Validates the body against the station keys; the path's id wins over a body id that agrees.
MyStation stationFromBody(const ApiRequest &request)
{
    const QString id = request.param(QStringLiteral("stationuuid"));
    if (id.size() > maxUuidLength)
        throw ApiError(400, QStringLiteral("invalid_path"), QStringLiteral("Station id is too long"));
    const QJsonObject body = json::bodyObject(request);
    const QString bodyId = json::optionalString(body, QStringLiteral("stationuuid"), maxUuidLength);
    // A body without "stationuuid" is accepted; one naming a different id answers 422.
    if (!bodyId.isEmpty() && bodyId != id)
        throw ApiError(422, QStringLiteral("invalid_field"), QStringLiteral("\"stationuuid\" differs from the address"));
    MyStation station{
        .stationuuid = id,
        .name = json::requiredString(body, QStringLiteral("name"), 300).trimmed(),
        .url = json::requiredString(body, QStringLiteral("url"), maxOwnStationFieldLength).trimmed(),
        .urlResolved = json::optionalString(body, QStringLiteral("url_resolved"), maxOwnStationFieldLength).trimmed(),
        .favicon = json::optionalString(body, QStringLiteral("favicon"), maxOwnStationFieldLength).trimmed(),
        .homepage = json::optionalString(body, QStringLiteral("homepage"), maxOwnStationFieldLength).trimmed(),
        .country = json::optionalString(body, QStringLiteral("country"), 100),
        .countrycode = json::optionalString(body, QStringLiteral("countrycode"), 2),
        .tags = json::optionalString(body, QStringLiteral("tags"), maxOwnStationFieldLength),
        .codec = json::optionalString(body, QStringLiteral("codec"), 50),
        .description = json::optionalString(body, QStringLiteral("description"), 4000),
        .bitrate = static_cast<int>(json::optionalInteger(body, QStringLiteral("bitrate"), 0, 100000).value_or(0)),
        .version = {},
    };
    // The stream addresses are checked and refused with an error, never dropped.
    json::checkWebAddress(station.url, QStringLiteral("url"), false);
    json::checkWebAddress(station.urlResolved, QStringLiteral("url_resolved"), true);
    // The homepage is cleaned first because the icon is resolved against the cleaned homepage, not
    // the raw one.
    station.homepage = decorativeAddress(station.homepage, {});
    station.favicon = decorativeAddress(station.favicon, station.homepage);
    return station;
}

} // namespace

MyStationsRoutes::MyStationsRoutes(Authenticator &auth, SqlPool &sql, int maxStations)
    : m_auth(auth)
    , m_sql(sql)
    , m_maxStations(maxStations)
{
}

void MyStationsRoutes::addTo(Router &router)
{
    router.add("GET", QStringLiteral("/api/my-stations"), [this](const ApiRequest &r) { return list(r); });
    router.add("PUT", QStringLiteral("/api/my-stations/{stationuuid}"), [this](const ApiRequest &r) { return create(r); });
    router.add("POST", QStringLiteral("/api/my-stations/{stationuuid}"), [this](const ApiRequest &r) { return update(r); });
    router.add("DELETE", QStringLiteral("/api/my-stations/{stationuuid}"),
               [this](const ApiRequest &r) { return remove(r); });
}

QCoro::Task<Reply> MyStationsRoutes::list(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    // Without "limit" the whole list (the app reads it in one go); a quota keeps it bounded.
    const int limit = json::queryInteger(request, QStringLiteral("limit"), maxPage, 0, maxPage);
    const int offset = json::queryInteger(request, QStringLiteral("offset"), 0, 0, maxPage);
    QJsonArray array;
    const auto work = [id = user.id, limit, offset](Database &db) { return UserDataStore(db.handle()).myStations(id, limit, offset); };
    const QList<MyStation> stations = co_await m_sql.run(work);
    for (const MyStation &station : stations)
        array.append(station.toJson());
    co_return Reply::json(array);
}

QCoro::Task<Reply> MyStationsRoutes::create(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const MyStation station = stationFromBody(request);
    struct Outcome {
        std::optional<MyStation> stored; // none: a new station past the quota
        bool existed = false;
    };
    // The work runs later inside m_sql.run, so it captures the id, the station and the quota by
    // value.
    const auto work = [id = user.id, station, max = m_maxStations](Database &db) {
        UserDataStore data(db.handle());
        Outcome outcome;
        // One step: two requests must not both take the last place.
        inTransaction(db.handle(), [&] {
            // Locking the user first makes a second create for the same user wait until this
            // transaction ends, and then count the station just added.
            data.lockUser(id);
            outcome.existed = data.myStation(id, station.stationuuid).has_value();
            // Replacing an existing station is never refused, and a new one is added only below
            // the quota. With a quota of 100 and 100 stored, a new id answers 429, while an
            // existing id is overwritten and answers 200.
            if (outcome.existed || data.myStationCount(id) < max)
                outcome.stored = data.putMyStation(id, station);
        });
        return outcome;
    };
    const Outcome outcome = co_await m_sql.run(work);
    if (!outcome.stored)
        throw ApiError(429, QStringLiteral("quota_exceeded"),
                       QStringLiteral("Your list holds %1 stations, the most it can; remove one first").arg(m_maxStations));
    // 200 means an existing station was replaced and 201 that a new one was added.
    co_return Reply::json(outcome.stored->toJson(), outcome.existed ? 200 : 201);
}

QCoro::Task<Reply> MyStationsRoutes::update(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const MyStation station = stationFromBody(request);
    const auto work = [id = user.id, station](Database &db) { return UserDataStore(db.handle()).updateMyStation(id, station); };
    const auto stored = co_await m_sql.run(work);
    // An empty result from updateMyStation answers 404, so update never adds a station.
    if (!stored)
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such station in your list"));
    co_return Reply::json(stored->toJson());
}

QCoro::Task<Reply> MyStationsRoutes::remove(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    // Only the path's id is used; no body is read for a removal.
    const auto work = [id = user.id, station = request.param(QStringLiteral("stationuuid"))](Database &db) {
        return UserDataStore(db.handle()).deleteMyStation(id, station);
    };
    const bool deleted = co_await m_sql.run(work);
    if (!deleted)
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such station in your list"));
    co_return Reply::noContent();
}

} // namespace halcyra::server
