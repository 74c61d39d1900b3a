#pragma once

#include "net/station_stream.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace halcyra::server {

// One relay listener: passes the station's bytes to the client as they come, unchanged
// (ICY metadata blocks included when the client asked for them). Lives as a child of
// the client's socket, so the station's connection closes when the client goes away.
// Nothing more is read from the station while `maxQueuedBytes` wait for the client;
// a client that takes nothing for `stallMs` (or a station that sends nothing that long)
// ends the relay.
class RelaySession : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxQueuedBytes = 256 * 1024;

    // `onEnd` runs once when the session is destroyed (frees the user's relay slot).
    RelaySession(QTcpSocket *client, std::unique_ptr<StationStream> station, qint64 stallMs,
                 std::function<void()> onEnd);
    ~RelaySession() override;

private:
    void pump();
    void dropStation();

    QTcpSocket *m_client;
    std::unique_ptr<StationStream> m_station;
    QTimer m_stall;
    std::function<void()> m_onEnd;
};

} // namespace halcyra::server
