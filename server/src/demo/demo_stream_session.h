#pragma once

#include "demo/demo_library.h"
#include "demo/icy_framer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class QTcpSocket;

namespace halcyra::server {

// One listener of a demo station: sends the looping tracks at their real byte
// rate after a short initial burst, like a live station. Lives as a child of
// the socket, so it ends when the listener disconnects. A listener that does
// not read costs at most `maxQueuedBytes`: nothing more is produced while the
// socket holds that much, and one that falls behind by more than
// `maxLagSeconds` skips ahead to live instead of being sent what it missed.
class DemoStreamSession : public QObject {
    Q_OBJECT
public:
    static constexpr int icyMetaint = 8192;
    static constexpr double burstSeconds = 1.0;
    static constexpr double maxLagSeconds = 5.0;
    static constexpr qint64 maxQueuedBytes = 256 * 1024;

    // `elapsedMs`: time since the session began (a steady clock unless a test passes its own).
    DemoStreamSession(QTcpSocket *socket, const DemoStation &station, bool withTitles,
                      std::function<qint64()> elapsedMs = {});

    // Sends what is due now; also runs on every tick of the session's timer.
    void pump();

private:
    void startTrack(qsizetype index);
    double sentSeconds() const;
    void skipTo(double seconds);

    QTcpSocket *m_socket;
    const DemoStation &m_station;
    std::optional<IcyFramer> m_framer;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::function<qint64()> m_elapsedMs;
    qsizetype m_track = 0;
    qsizetype m_offset = 0;         // bytes of the current track already sent
    double m_secondsBeforeTrack = 0; // audio time sent in earlier tracks
};

} // namespace halcyra::server
