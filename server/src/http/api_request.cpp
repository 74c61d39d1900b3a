/*
 * Builds the Reply values that handlers return and the ApiError they throw. JSON replies carry
 * compact bodies with no extra headers and no stream. error wraps a code and a message as
 * {"error", "message"}, and noContent is a 204 with no body or type.
 */
#include "http/api_request.h"

#include <QJsonDocument>

namespace halcyra::server {

QString ApiRequest::queryValue(const QString &key) const
{
    // Percent-encodings are decoded; a missing key gives an empty string.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

Reply Reply::json(const QJsonObject &object, int status)
{
    return Reply{.status = status,
                 .contentType = "application/json",
                 .body = QJsonDocument(object).toJson(QJsonDocument::Compact),
                 .headers = {},
                 .stream = {}};
}

Reply Reply::json(const QJsonArray &array, int status)
{
    return Reply{.status = status,
                 .contentType = "application/json",
                 .body = QJsonDocument(array).toJson(QJsonDocument::Compact),
                 .headers = {},
                 .stream = {}};
}

Reply Reply::error(int status, const QString &code, const QString &message)
{
    return json(QJsonObject{{QStringLiteral("error"), code}, {QStringLiteral("message"), message}}, status);
}

Reply Reply::noContent()
{
    return Reply{.status = 204, .contentType = {}, .body = {}, .headers = {}, .stream = {}};
}

// The message is also passed to std::runtime_error, so what() returns it as UTF-8.
ApiError::ApiError(int status, QString code, QString message)
    : std::runtime_error(message.toStdString())
    , m_status(status)
    , m_code(std::move(code))
    , m_message(std::move(message))
{
}

} // namespace halcyra::server
