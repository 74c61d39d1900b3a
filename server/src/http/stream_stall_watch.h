#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace halcyra::server {

// Ends a streamed reply whose listener has stopped taking it. Qt's own buffer says little here:
// the kernel takes megabytes of a live stream before Qt holds anything back, so the watch looks
// at what the listener's side has acknowledged. Bytes waiting and none taken for `stallMs`
// closes the connection; a stream with nothing to send (a silent station) is left to its session.
// A child of the socket, so it ends with it.
class StreamStallWatch : public QObject {
    Q_OBJECT
public:
    StreamStallWatch(QTcpSocket *socket, qint64 stallMs);

private:
    void check();
    qint64 kernelUnsentBytes() const;

    QTcpSocket *m_socket;
    qint64 m_stallMs;
    QTimer m_timer;
    qint64 m_handedToKernel = 0; // since the watch began
    qint64 m_taken = 0;          // by the listener at the last look
    QElapsedTimer m_sinceTaken;
};

} // namespace halcyra::server
