#pragma once

#include <QTcpServer>

namespace halcyra::server {

// Listening socket for the HTTP server that refuses a request growing past
// `maxRequestBytes` while it is still arriving. Qt 6.4's HTTP server reads a
// whole body into memory before any handler sees it, so the per-endpoint limits
// alone would not bound memory. Without pipelining, the bytes received since
// the last reply started are the current request.
class LimitedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    LimitedTcpServer(qint64 maxRequestBytes, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    qint64 m_maxRequestBytes;
};

} // namespace halcyra::server
