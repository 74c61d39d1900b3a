#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace halcyra {

// Header names keep their order and spelling; look-ups ignore case.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

QByteArray headerValue(const HttpHeaders &headers, const QByteArray &name);
bool hasHeader(const HttpHeaders &headers, const QByteArray &name);
// Replaces every header of that name (any case) with one entry.
void setHeader(HttpHeaders &headers, const QByteArray &name, const QByteArray &value);

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // No reply within this time gives TimeoutError; none means no limit.
    // For streamed GETs the limit covers the reply head only.
    std::optional<std::chrono::milliseconds> timeout;
    bool followRedirects = true;
    // A whole reply larger than this is refused (FormatError) instead of filling memory.
    // Streamed GETs are read chunk by chunk and are not limited.
    qint64 maxBodyBytes = 64 * 1024 * 1024;
};

struct HttpResponse {
    int statusCode = 0;
    QByteArray reasonPhrase;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
    QString text() const { return QString::fromUtf8(body); }
    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

// A reply read as it arrives: the head is known when the stream is opened,
// the body comes in chunks.
class HttpStream {
public:
    virtual ~HttpStream() = default;
    virtual int statusCode() const = 0;
    virtual QByteArray reasonPhrase() const = 0;
    virtual HttpHeaders headers() const = 0;
    QByteArray header(const QByteArray &name) const { return headerValue(headers(), name); }

    // The next chunk of the body, or none at its end. A broken transfer throws SocketError.
    virtual QCoro::Task<std::optional<QByteArray>> read() = 0;
    // Stops the transfer; later reads give none.
    virtual void abort() = 0;
};

struct MultipartField {
    QByteArray name;
    QByteArray value;
};

struct MultipartFile {
    QByteArray fieldName;
    QString path;        // streamed from disk, never read whole into memory
    QString fileName;    // as sent in Content-Disposition
    QByteArray contentType = "application/octet-stream";
};

// The app's one way to speak HTTP. Transport failures throw SocketError, time limits
// TimeoutError; any status code (404, 500 ...) is a normal reply, callers check it.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
    // Resolves once the reply head has arrived.
    virtual QCoro::Task<std::unique_ptr<HttpStream>> openStream(HttpRequest request) = 0;
    // A multipart/form-data request: the fields in order, then the file.
    virtual QCoro::Task<HttpResponse> upload(HttpRequest request, QList<MultipartField> fields,
                                             MultipartFile file) = 0;
};

} // namespace halcyra
