#include "recordings/file_stream_session.h"

#include <QTcpSocket>

namespace halcyra::server {

FileStreamSession::FileStreamSession(QTcpSocket *socket, const QString &path, qint64 first, qint64 length)
    : QObject(socket)
    , m_socket(socket)
    , m_file(path)
    , m_remaining(length)
{
    if (!m_file.open(QIODevice::ReadOnly) || !m_file.seek(first)) {
        m_socket->abort(); // the head promised bytes that cannot come: end the reply visibly torn
        return;
    }
    m_stall.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, m_socket, &QTcpSocket::abort);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &FileStreamSession::pump);
    pump();
}

void FileStreamSession::pump()
{
    m_stall.start(stallMs);
    while (m_remaining > 0 && m_socket->bytesToWrite() < maxQueuedBytes) {
        const QByteArray chunk = m_file.read(qMin(chunkBytes, m_remaining));
        if (chunk.isEmpty()) {
            m_socket->abort(); // the file shrank under us (replaced files are new inodes, so this is rare)
            return;
        }
        m_remaining -= chunk.size();
        m_socket->write(chunk);
    }
    if (m_remaining == 0 && m_socket->bytesToWrite() == 0) {
        m_stall.stop();
        m_socket->disconnectFromHost();
    }
}

} // namespace halcyra::server
