#include "http/http_front.h"

#include "http/limited_tcp_server.h"
#include "http/request_log.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>

#include <cstdio>

namespace halcyra::server {

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "UNKNOWN";
    }
}

ApiRequest copyRequest(const QHttpServerRequest &request)
{
    ApiRequest copy;
    copy.method = methodName(request.method());
    const QUrl url = request.url();
    copy.path = url.path(QUrl::FullyDecoded);
    for (const QString &segment : url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts))
        copy.segments << QUrl::fromPercentEncoding(segment.toUtf8());
    copy.query = request.query();
    for (const auto &[name, value] : request.headers())
        copy.headers.insert(name.toLower(), value);
    copy.body = request.body();
    copy.remote = request.remoteAddress();
    return copy;
}

void writeReply(QHttpServerResponder &responder, const Reply &reply)
{
    const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
    responder.writeStatusLine(status);
    if (!reply.contentType.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    if (reply.stream) {
        responder.writeHeader("Connection", "close");
        responder.writeBody(QByteArray()); // ends the head; the body follows live
        reply.stream(responder.socket());
        return;
    }
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

} // namespace

HttpFront::HttpFront(Router &router, QObject *parent)
    : QObject(parent)
    , m_router(router)
{
    m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        onRequest(request, std::move(responder));
    });
}

quint16 HttpFront::listen(const QHostAddress &address, quint16 port)
{
    auto *tcp = new LimitedTcpServer(absoluteMaxBodyBytes + maxHeadBytes, this);
    if (!tcp->listen(address, port)) {
        delete tcp;
        return 0;
    }
    m_server.bind(tcp);
    return tcp->serverPort();
}

void HttpFront::onRequest(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    // Started without waiting: dispatch owns the responder and answers when its handler finishes.
    dispatch(copyRequest(request), request.url().path(QUrl::FullyEncoded), std::move(responder));
}

QCoro::Task<void> HttpFront::dispatch(ApiRequest request, QString encodedPath, QHttpServerResponder responder)
{
    QElapsedTimer clock;
    clock.start();
    QPointer<QTcpSocket> socket = responder.socket();
    Reply reply;
    Router::Match match = m_router.match(request.method, request.segments);
    if (!match.handler) {
        reply = match.pathKnown ? Reply::error(405, QStringLiteral("method_not_allowed"), QStringLiteral("Method not allowed"))
                                : Reply::error(404, QStringLiteral("not_found"), QStringLiteral("No such endpoint"));
    } else if (request.body.size() > match.maxBodyBytes || request.body.size() > absoluteMaxBodyBytes) {
        reply = Reply::error(413, QStringLiteral("body_too_large"),
                             QStringLiteral("Request body exceeds %1 bytes").arg(match.maxBodyBytes));
    } else {
        request.params = std::move(match.params);
        reply = co_await runHandler(request, match.handler);
    }
    if (!socket || !socket->isOpen()) {
        logRequest(request.method, encodedPath, request.query, 499, clock.nsecsElapsed() / 1e6, 0);
        co_return;
    }
    writeReply(responder, reply);
    logRequest(request.method, encodedPath, request.query, reply.status, clock.nsecsElapsed() / 1e6, reply.body.size());
}

QCoro::Task<Reply> HttpFront::runHandler(const ApiRequest &request, const Handler *handler)
{
    try {
        co_return co_await (*handler)(request);
    } catch (const ApiError &error) {
        co_return Reply::error(error.status(), error.code(), error.message());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "halcyra-server: internal error: %s\n", error.what());
        co_return Reply::error(500, QStringLiteral("internal_error"), QStringLiteral("Internal server error"));
    }
}

} // namespace halcyra::server
