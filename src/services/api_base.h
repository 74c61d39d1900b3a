#pragma once

#include "core/json_read.h"
#include "platform/http_client.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace halcyra {

// Query parameters in the order they are sent; setting a key again replaces its value.
using QueryParameters = QList<QPair<QString, QString>>;
void setParameter(QueryParameters &parameters, const QString &key, const QString &value);

// The base of every client of the service: request addresses, common headers, the access
// token, the default time limit and the error for a reply that is not 2xx.
class ApiBase {
public:
    using Timeout = std::optional<std::chrono::milliseconds>;

    // Without a client a private default one is created.
    explicit ApiBase(QString baseAddress, std::shared_ptr<HttpClient> http = nullptr, Timeout timeout = std::nullopt);
    virtual ~ApiBase();

    const QString &baseAddress() const { return m_baseAddress; }
    Timeout timeout() const { return m_timeout; }
    const std::optional<QString> &bearerToken() const { return m_bearerToken; }
    // Set by the provider right after construction; the client stays unchanged afterwards.
    void setBearerToken(std::optional<QString> token) { m_bearerToken = std::move(token); }

    // base address + path; a non-empty parameter set (query, plus "session" only when there
    // is no bearer token) replaces any query that the path carried.
    QUrl uri(const QString &path, const QueryParameters &query = {},
             const std::optional<QString> &session = std::nullopt) const;
    // "Accept", then "Authorization" with the bearer token, then extra (which may override both).
    HttpHeaders headers(const HttpHeaders &extra = {}) const;
    // HttpStatusError ("HTTP 404", or "HTTP 404: body") unless the status is 200..299.
    static void check(const HttpResponse &response, bool includeBody = false);

    QCoro::Task<HttpResponse> get(QUrl uri, HttpHeaders extra = {}) const;
    // Any method; a given body is JSON text sent as UTF-8 with "Content-Type: application/json".
    QCoro::Task<HttpResponse> send(QByteArray method, QUrl uri, std::optional<QString> body = std::nullopt,
                                   Timeout timeout = std::nullopt, HttpHeaders extra = {}) const;

    // check(), then a JSON array whose elements are objects, each decoded by fromJson in order.
    template<typename T, typename Decoder>
    static QList<T> decodeList(const HttpResponse &response, Decoder fromJson)
    {
        const QJsonArray array = checkedArray(response);
        QList<T> records;
        records.reserve(array.size());
        for (const QJsonValue &element : array)
            records.append(fromJson(json::asObject(element, u"list element")));
        return records;
    }

private:
    static QJsonArray checkedArray(const HttpResponse &response);

    QString m_baseAddress;
    std::shared_ptr<HttpClient> m_http;
    Timeout m_timeout;
    std::optional<QString> m_bearerToken;
};

} // namespace halcyra
