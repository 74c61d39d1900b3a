/*
 * Relays a station to one TCP client with back-pressure. The station's readyRead and finished
 * signals and the client's bytesWritten all call pump, which copies only while fewer than
 * maxQueuedBytes wait in the socket. The stall timer restarts whenever bytes move and aborts the
 * client when it fires. The station is released on a later event-loop pass, and onEnd runs from
 * the destructor.
 */
#include "radio/relay_session.h"

#include <QTcpSocket>

namespace halcyra::server {

RelaySession::RelaySession(QTcpSocket *client, std::unique_ptr<StationStream> station, qint64 stallMs,
                           std::function<void()> onEnd)
    : QObject(client)
    , m_client(client)
    , m_station(std::move(station))
    , m_onEnd(std::move(onEnd))
{
    m_stall.setSingleShot(true);
    m_stall.setInterval(static_cast<int>(stallMs));
    connect(&m_stall, &QTimer::timeout, this, [this] { m_client->abort(); });
    connect(m_station.get(), &StationStream::readyRead, this, &RelaySession::pump);
    connect(m_station.get(), &StationStream::finished, this, &RelaySession::pump);
    connect(m_client, &QTcpSocket::bytesWritten, this, &RelaySession::pump);
    connect(m_client, &QTcpSocket::disconnected, this, &RelaySession::dropStation);
    m_stall.start();
    // Sends whatever the station has already buffered, without waiting for a signal.
    pump();
}

RelaySession::~RelaySession()
{
    // The station is released before onEnd runs, so its connection is already closed when the slot
    // is freed.
    m_station.reset();
    if (m_onEnd)
        m_onEnd();
}

void RelaySession::pump()
{
    if (!m_station || m_station->atEnd() || m_client->state() != QAbstractSocket::ConnectedState)
        return;
    bool moved = false;
    while (m_client->bytesToWrite() < maxQueuedBytes) {
        // Reads only the room left, e.g. 200 KiB already queued lets at most 56 KiB through.
        const QByteArray bytes = m_station->read(maxQueuedBytes - m_client->bytesToWrite());
        if (bytes.isEmpty())
            break;
        m_client->write(bytes);
        moved = true;
    }
    if (moved)
        m_stall.start();
    if (m_station->atEnd()) {
        m_stall.stop();
        dropStation();
        m_client->disconnectFromHost(); // after what is queued has gone out
    }
}

void RelaySession::dropStation()
{
    if (!m_station)
        return;
    // Cuts the station's signals first, so no further pump runs against a station that is about to
    // be released.
    m_station->disconnect(this);
    // Not while the station's own signal is being delivered: a moment later.
    QMetaObject::invokeMethod(this, [this] { m_station.reset(); }, Qt::QueuedConnection);
}

} // namespace halcyra::server
