#pragma once

#include "core/scheduler.h"

#include <QHash>
#include <QObject>
#include <QTcpServer>

#include <chrono>
#include <optional>

class QTcpSocket;

namespace halcyra {

// The values of the one redirect that ends a sign-in; each may be absent.
struct OidcCallback {
    std::optional<QString> code;
    std::optional<QString> state;
    std::optional<QString> error;
};

// The short-lived HTTP listener on 127.0.0.1 that catches the browser's redirect. Any path is
// accepted; a request whose query has neither "code" nor "error" (a site icon, a pre-fetch) gets
// 404 "not found" and the wait goes on. The first one with either is answered with the result
// page and ends the wait. Every request restarts the inactivity limit; when it runs out, the wait
// ends without a callback. Closing (or destroying) the listener frees the port at once.
class OidcRedirectListener : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Waiting, Received, TimedOut, Cancelled };

    explicit OidcRedirectListener(std::chrono::milliseconds inactivityLimit, QObject *parent = nullptr);
    ~OidcRedirectListener() override;

    // Binds 127.0.0.1 on a port the system picks; SocketError when that fails.
    void listen();
    quint16 port() const { return m_port; }
    // Starts the inactivity limit; requests that came earlier are already handled.
    void startWaiting();

    Outcome outcome() const { return m_outcome; }
    const std::optional<OidcCallback> &callback() const { return m_callback; }

    // Stops listening and drops open connections; a running wait ends as Cancelled.
    void cancel();
    void close();

Q_SIGNALS:
    // The wait has ended: see outcome().
    void finished();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handleRequest(QTcpSocket *socket, const QByteArray &target);
    void restartInactivityLimit();
    void finish(Outcome outcome);

    QTcpServer m_server;
    quint16 m_port = 0;
    std::chrono::milliseconds m_inactivityLimit;
    TimerHandle m_inactivityTimer;
    QHash<QTcpSocket *, QByteArray> m_pendingHeads;
    Outcome m_outcome = Outcome::Waiting;
    std::optional<OidcCallback> m_callback;
};

} // namespace halcyra
