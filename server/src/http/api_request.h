#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <stdexcept>

class QTcpSocket;
class QTemporaryFile;

namespace halcyra::server {

// One HTTP request as the handlers see it, owned by the handler's coroutine.
struct ApiRequest {
    QByteArray method;                     // "GET", "POST", ...
    QString path;                          // percent-decoded path
    QString encodedPath;                   // as sent, for the log
    QStringList segments;                  // path segments, each percent-decoded on its own
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;                       // routes that keep bodies in memory
    std::shared_ptr<QTemporaryFile> bodyFile; // routes that take uploads: the body on disk
    qint64 bodyBytes = 0;
    QHostAddress remote;
    QHash<QString, QString> params;        // captures of the matched route

    QByteArray header(const QByteArray &lowerCaseName) const { return headers.value(lowerCaseName); }
    QString queryValue(const QString &key) const;
    bool hasQuery(const QString &key) const { return query.hasQueryItem(key); }
    QString param(const QString &name) const { return params.value(name); }
};

// A complete answer; or, when `stream` is set, a head after which `stream`
// takes over the socket (live audio). A stream must watch the socket's
// bytesToWrite() and produce nothing more while the listener does not drain it.
struct Reply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::function<void(QTcpSocket *)> stream;

    static Reply json(const QJsonObject &object, int status = 200);
    static Reply json(const QJsonArray &array, int status = 200);
    static Reply error(int status, const QString &code, const QString &message);
    static Reply noContent();
};

// Thrown by handlers; the front turns it into a JSON error reply.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, QString code, QString message);
    int status() const { return m_status; }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    // Extra headers for the error reply, such as Retry-After.
    ApiError &&withHeader(const QByteArray &name, const QByteArray &value) &&
    {
        m_headers.append(qMakePair(name, value));
        return std::move(*this);
    }
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return m_headers; }

private:
    QList<QPair<QByteArray, QByteArray>> m_headers;
    int m_status;
    QString m_code;
    QString m_message;
};

} // namespace halcyra::server
