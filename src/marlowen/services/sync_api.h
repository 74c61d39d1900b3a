#pragma once

#include "platform/http_client.h"

#include <QJsonObject>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace halcyra {

// The service's answer to a registration.
struct RegisterResponse {
    QString userId;
    std::optional<QString> username;

    // "user_id" must be a text; "username" a text or absent.
    static RegisterResponse fromJson(const QJsonObject &json);
    bool operator==(const RegisterResponse &) const = default;
};

// Registers the signed-in account with the service. Uses the plain HTTP client: a 401 here
// is not renewed and replayed, and there is no time limit.
class SyncApi {
public:
    SyncApi(QString serviceUrl, HttpClient &http) : m_serviceUrl(std::move(serviceUrl)), m_http(http) { }

    void setAccessToken(std::optional<QString> token) { m_accessToken = std::move(token); }
    const std::optional<QString> &accessToken() const { return m_accessToken; }

    QCoro::Task<RegisterResponse> registerOidc();

    // A failed call's message: the body's "message", else its "error" (when a text), else
    // "HTTP <status>".
    static QString failureMessage(int statusCode, const QByteArray &body);

private:
    QCoro::Task<QJsonObject> request(QUrl url, QByteArray body);
    HttpHeaders headers() const;

    QString m_serviceUrl;
    HttpClient &m_http;
    std::optional<QString> m_accessToken;
};

} // namespace halcyra
