#pragma once

#include "demo/demo_library.h"
#include "demo/icy_framer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

class QTcpSocket;

namespace halcyra::server {

// One listener of a demo station: sends the looping tracks at their real byte
// rate after a short initial burst, like a live station. Lives as a child of
// the socket, so it ends when the listener disconnects.
class DemoStreamSession : public QObject {
    Q_OBJECT
public:
    static constexpr int icyMetaint = 8192;
    static constexpr double burstSeconds = 1.0;

    DemoStreamSession(QTcpSocket *socket, const DemoStation &station, bool withTitles);

private:
    void pump();
    void startTrack(qsizetype index);

    QTcpSocket *m_socket;
    const DemoStation &m_station;
    std::optional<IcyFramer> m_framer;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qsizetype m_track = 0;
    qsizetype m_offset = 0;         // bytes of the current track already sent
    double m_secondsBeforeTrack = 0; // audio time sent in earlier tracks
};

} // namespace halcyra::server
