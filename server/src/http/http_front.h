#pragma once

#include "http/router.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QObject>

namespace halcyra::server {

// Puts the router behind Qt's HTTP server: copies each request, enforces the
// body limit, runs the handler coroutine, writes JSON errors for every failure
// and logs one line per request.
class HttpFront : public QObject {
    Q_OBJECT
public:
    // No endpoint takes more; larger requests are cut off while they arrive.
    static constexpr qsizetype absoluteMaxBodyBytes = 1024 * 1024;
    static constexpr qsizetype maxHeadBytes = 64 * 1024;

    explicit HttpFront(Router &router, QObject *parent = nullptr);

    // Gives the bound port, or 0 on failure.
    quint16 listen(const QHostAddress &address, quint16 port);

private:
    void onRequest(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    QCoro::Task<void> dispatch(ApiRequest request, QString encodedPath, QHttpServerResponder responder);
    QCoro::Task<Reply> runHandler(const ApiRequest &request, const Handler *handler);

    Router &m_router;
    QHttpServer m_server;
};

} // namespace halcyra::server
