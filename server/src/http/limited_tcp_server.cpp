#include "http/limited_tcp_server.h"

#include "http/request_log.h"

#include <QTcpSocket>

#include <memory>

namespace halcyra::server {

namespace {

void refuse(QTcpSocket *socket, qint64 limit)
{
    // Keep the HTTP server from reading on: this request is over.
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    const QByteArray body = QByteArrayLiteral("{\"error\":\"body_too_large\",\"message\":\"Request exceeds ")
        + QByteArray::number(limit) + QByteArrayLiteral(" bytes\"}");
    socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\nConnection: close\r\n"
                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
    logRequest("-", QStringLiteral("-"), {}, 413, 0, body.size());
}

} // namespace

LimitedTcpServer::LimitedTcpServer(qint64 maxRequestBytes, QObject *parent)
    : QTcpServer(parent)
    , m_maxRequestBytes(maxRequestBytes)
{
}

void LimitedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Connected before the HTTP server's own slot, so this runs first and sees
    // the bytes that just arrived (the server drains the socket on every read).
    auto received = std::make_shared<qint64>(0);
    const qint64 limit = m_maxRequestBytes;
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received, limit] {
        *received += socket->bytesAvailable();
        if (*received > limit)
            refuse(socket, limit);
    });
    connect(socket, &QTcpSocket::bytesWritten, socket, [received] { *received = 0; });
    addPendingConnection(socket);
}

} // namespace halcyra::server
