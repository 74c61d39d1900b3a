/*
 * Parses the service's registration reply and sends JSON POST requests to it. registerOidc posts
 * an empty JSON object through request. request adds the JSON headers and, when a token is set, a
 * bearer header. It turns a non-success status into an AppError whose message comes from the body,
 * and parses a successful body as a JSON object.
 */
#include "sync_api.h"

#include "core/errors.h"
#include "core/json_read.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace halcyra {

RegisterResponse RegisterResponse::fromJson(const QJsonObject &json)
{
    const QJsonValue userId = json.value(u"user_id");
    if (!userId.isString())
        throw FormatError(QStringLiteral("Registration: \"user_id\" must be a text"));
    const QJsonValue username = json.value(u"username");
    // A null username is treated like an absent one.
    if (!username.isUndefined() && !username.isNull() && !username.isString())
        throw FormatError(QStringLiteral("Registration: \"username\" must be a text"));
    return {.userId = userId.toString(),
            .username = username.isString() ? std::optional<QString>(username.toString()) : std::nullopt};
}

QString SyncApi::failureMessage(int statusCode, const QByteArray &body)
{
    const QString fallback = QStringLiteral("HTTP ") + QString::number(statusCode);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A body that is empty, not JSON, or a JSON array falls back to "HTTP <status>".
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return fallback;
    const QJsonObject json = document.object();
    // The presence of "message" decides which key is used: {"message": 5, "error": "x"} gives
    // "HTTP <status>", not "x".
    const QJsonValue chosen = json.contains(u"message") ? json.value(u"message") : json.value(u"error");
    return chosen.isString() ? chosen.toString() : fallback;
}

QCoro::Task<RegisterResponse> SyncApi::registerOidc()
{
    const QJsonObject json = co_await request(QUrl(m_serviceUrl + QStringLiteral("/api/register-oidc")), "{}");
    co_return RegisterResponse::fromJson(json);
}

QCoro::Task<QJsonObject> SyncApi::request(QUrl url, QByteArray body)
{
    HttpRequest post{.method = "POST", .url = std::move(url), .headers = headers(), .body = std::move(body)};
    const HttpResponse response = co_await m_http.send(std::move(post));
    if (!response.isSuccess())
        throw AppError(failureMessage(response.statusCode, response.body));
    co_return json::parseObject(response.body);
}

HttpHeaders SyncApi::headers() const
{
    HttpHeaders headers{{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    if (m_accessToken)
        headers.append({"Authorization", "Bearer " + m_accessToken->toUtf8()});
    return headers;
}

} // namespace halcyra
