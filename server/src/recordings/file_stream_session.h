#pragma once

#include <QFile>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace halcyra::server {

// Sends a byte range of a file after a reply head, a chunk at a time while
// the listener drains them, then closes the connection. A child of the socket,
// so it ends with it; a listener that reads nothing for `stallMs` is dropped.
class FileStreamSession : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 chunkBytes = 64 * 1024;
    static constexpr qint64 maxQueuedBytes = 256 * 1024;
    static constexpr int stallMs = 60000;

    FileStreamSession(QTcpSocket *socket, const QString &path, qint64 first, qint64 length);

private:
    void pump();

    QTcpSocket *m_socket;
    QFile m_file;
    qint64 m_remaining;
    QTimer m_stall;
};

} // namespace halcyra::server
