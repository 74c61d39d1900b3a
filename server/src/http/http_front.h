#pragma once

#include "http/front_settings.h"
#include "http/router.h"

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>

namespace halcyra::server {

class HttpConnection;

// The HTTP/1.1 front: accepts connections within the caps (in total and per
// client address), recovers from accept errors, and runs each complete request's
// handler coroutine, turning every failure into a JSON error and logging one
// line per request. Parsing and framing are Beast's (see HttpConnection).
class HttpFront : public QTcpServer {
    Q_OBJECT
public:
    // Descriptors kept free for everything but client connections.
    static constexpr int reservedDescriptors = 48;

    HttpFront(Router &router, FrontSettings settings, QObject *parent = nullptr);

    // Gives the bound port, or 0 on failure.
    quint16 start(const QHostAddress &address, quint16 port);
    int connectionCount() const { return m_connections; }
    // For shutdown: hands the replies written so far to the kernel, which sends them after the
    // process has gone (Qt would otherwise drop what it still buffers).
    void flushReplies();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void onAcceptError(QAbstractSocket::SocketError error);
    void refuseConnection(QTcpSocket *socket);
    QCoro::Task<void> dispatch(QPointer<HttpConnection> connection, ApiRequest request, const Handler *handler);
    static QCoro::Task<Reply> runHandler(const ApiRequest &request, const Handler *handler);

    Router &m_router;
    FrontSettings m_settings;
    int m_connections = 0;
    QHash<QHostAddress, int> m_perAddress;
    bool m_acceptPaused = false;
};

} // namespace halcyra::server
