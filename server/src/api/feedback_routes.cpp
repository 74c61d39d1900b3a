/*
 * Stores feedback messages. submit rate-limits by client address and attaches the user id when the
 * request is signed in. It then validates and trims the body's fields and writes the entry through
 * the SQL pool, answering 201 with the new id.
 */
#include "api/feedback_routes.h"

#include "http/json_input.h"

namespace halcyra::server {

FeedbackRoutes::FeedbackRoutes(Authenticator &auth, SqlPool &sql, int perMinute)
    : m_auth(auth)
    , m_sql(sql)
    , m_limit(QStringLiteral("feedback messages"), perMinute, perMinute)
{
}

void FeedbackRoutes::addTo(Router &router)
{
    router.add("POST", QStringLiteral("/api/feedback"), [this](const ApiRequest &r) { return submit(r); });
}

QCoro::Task<Reply> FeedbackRoutes::submit(const ApiRequest &request)
{
    // The limit is taken before authentication and parsing, so a client past it is refused without
    // any further work.
    m_limit.take(request.remote);
    const std::optional<UserRecord> user = co_await m_auth.optionalUser(request);
    const QJsonObject body = json::bodyObject(request);
    const FeedbackEntry entry{
        .userId = user ? user->id : QString(),
        .message = json::requiredString(body, QStringLiteral("message"), maxMessageLength).trimmed(),
        .contact = json::optionalString(body, QStringLiteral("contact"), 320).trimmed(),
        .appVersion = json::optionalString(body, QStringLiteral("appVersion"), 100),
        .platform = json::optionalString(body, QStringLiteral("platform"), 100),
        .deviceInfo = json::optionalString(body, QStringLiteral("deviceInfo"), 500),
    };
    const auto work = [entry](Database &db) { return UserDataStore(db.handle()).addFeedback(entry); };
    const QString id = co_await m_sql.run(work);
    co_return Reply::json(QJsonObject{{QStringLiteral("id"), id}}, 201);
}

} // namespace halcyra::server
