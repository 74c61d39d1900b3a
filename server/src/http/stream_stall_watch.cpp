/*
 * Polls a socket on a timer. It compares the bytes Qt has handed to the kernel with the bytes
 * still in the kernel's send queue, and the difference is what the listener has taken. Progress,
 * or nothing left to send, restarts the stall clock. No progress for stallMs aborts the socket.
 */
#include "http/stream_stall_watch.h"

#include <QTcpSocket>

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace halcyra::server {

StreamStallWatch::StreamStallWatch(QTcpSocket *socket, qint64 stallMs)
    : QObject(socket)
    , m_socket(socket)
    , m_stallMs(stallMs)
{
    // The starting value equals handed minus unsent at the moment of construction, so taken
    // changes only when the listener makes progress.
    m_taken = -kernelUnsentBytes(); // the head may still wait in the kernel
    m_sinceTaken.start();
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) { m_handedToKernel += bytes; });
    connect(&m_timer, &QTimer::timeout, this, &StreamStallWatch::check);
    // A few looks per period: a stall is noticed soon after it has lasted `stallMs`.
    m_timer.start(static_cast<int>(qBound(qint64(50), stallMs / 8, qint64(5000))));
}

qint64 StreamStallWatch::kernelUnsentBytes() const
{
    int unsent = 0;
    // If the ioctl fails, 0 unsent is reported, which counts as everything taken.
    if (::ioctl(static_cast<int>(m_socket->socketDescriptor()), SIOCOUTQ, &unsent) != 0)
        return 0;
    return unsent;
}

void StreamStallWatch::check()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_timer.stop();
        return;
    }
    const qint64 unsent = kernelUnsentBytes();
    const qint64 taken = m_handedToKernel - unsent;
    // With nothing waiting in Qt or in the kernel, the stream is quiet rather than stalled.
    if (taken != m_taken || (unsent == 0 && m_socket->bytesToWrite() == 0)) {
        m_taken = taken;
        m_sinceTaken.restart();
        return;
    }
    if (m_sinceTaken.elapsed() >= m_stallMs) {
        m_timer.stop();
        m_socket->abort();
    }
}

} // namespace halcyra::server
