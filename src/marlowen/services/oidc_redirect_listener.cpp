/*
 * Runs a one-shot HTTP endpoint on the loopback interface that buffers request heads from any
 * number of connections, looks for "code" or "error" in the target's query, answers with a result
 * page and records the callback. Each socket's partial head sits in m_pendingHeads until its blank
 * line arrives or it grows too long, and it leaves the map once answered. finish() is the single
 * exit: it fixes the outcome once, closes the server and all unanswered sockets, and emits
 * finished(). An inactivity timer, restarted by startWaiting() and by each request, ends the wait
 * as TimedOut.
 */
#include "oidc_redirect_listener.h"

#include "oidc_form_encoding.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QTcpSocket>

namespace halcyra {

namespace {

// A redirect URL is short; a head this long is not one, and must not grow without bound.
constexpr qsizetype maxHeadBytes = 16 * 1024;

QByteArray successPage()
{
    return QByteArrayLiteral("<html><body><h2>Authentication successful</h2><p>You can close this tab and return to "
                             "Halcyra Radio.</p><script>window.close();</script></body></html>");
}

QByteArray failurePage(const std::optional<QString> &error)
{
    // The provider's error text is HTML-escaped and its single quotes turned into "&#39;", so it
    // shows as text inside the page rather than as markup.
    const QString shown = error ? error->toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;"))
                                : QStringLiteral("Unknown error");
    return QByteArrayLiteral("<html><body><h2>Authentication failed</h2><p>") + shown.toUtf8()
        + QByteArrayLiteral("</p></body></html>");
}

void writeResponse(QTcpSocket *socket, QByteArray statusLine, QByteArray contentType, const QByteArray &body)
{
    // Content-Length and "Connection: close" tell the browser where the answer ends;
    // disconnectFromHost then closes only after the written bytes have gone out.
    socket->write(QByteArrayLiteral("HTTP/1.1 ") + statusLine + QByteArrayLiteral("\r\nContent-Type: ") + contentType
                  + QByteArrayLiteral("\r\nContent-Length: ") + QByteArray::number(body.size())
                  + QByteArrayLiteral("\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n") + body);
    socket->flush();
    socket->disconnectFromHost();
}

// The query of a request target ("/path?query#fragment", or an absolute URL).
QByteArray queryOf(QByteArray target)
{
    // Example: "/cb?code=abc&state=xyz#top" yields "code=abc&state=xyz"; a target without "?"
    // yields an empty query.
    const qsizetype hash = target.indexOf('#');
    if (hash >= 0)
        target.truncate(hash);
    const qsizetype question = target.indexOf('?');
    return question < 0 ? QByteArray() : target.mid(question + 1);
}

} // namespace

OidcRedirectListener::OidcRedirectListener(std::chrono::milliseconds inactivityLimit, QObject *parent)
    : QObject(parent)
    , m_inactivityLimit(inactivityLimit)
{
    connect(&m_server, &QTcpServer::newConnection, this, &OidcRedirectListener::onNewConnection);
}

OidcRedirectListener::~OidcRedirectListener()
{
    close();
}

void OidcRedirectListener::listen()
{
    if (!m_server.listen(QHostAddress(QHostAddress::LocalHost), 0))
        throw SocketError(QStringLiteral("Could not open the sign-in listener: ") + m_server.errorString());
    m_port = m_server.serverPort();
}

void OidcRedirectListener::startWaiting()
{
    if (m_outcome == Outcome::Waiting)
        restartInactivityLimit();
}

void OidcRedirectListener::cancel()
{
    finish(Outcome::Cancelled);
}

void OidcRedirectListener::close()
{
    m_inactivityTimer.cancel();
    m_server.close();
    // Keys are copied before the map is cleared, and each socket is disconnected from this
    // listener before abort, so no disconnected or readyRead handler reaches the map during
    // teardown.
    const QList<QTcpSocket *> open = m_pendingHeads.keys();
    m_pendingHeads.clear();
    for (QTcpSocket *socket : open) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void OidcRedirectListener::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_pendingHeads.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pendingHeads.remove(socket);
            socket->deleteLater();
        });
    }
}

void OidcRedirectListener::onReadyRead(QTcpSocket *socket)
{
    const auto pending = m_pendingHeads.find(socket);
    if (pending == m_pendingHeads.end()) {
        socket->readAll(); // already answered; the rest of its request is of no interest
        return;
    }
    pending->append(socket->readAll());
    const qsizetype headEnd = pending->indexOf("\r\n\r\n");
    // A head without its blank line is awaited until more than maxHeadBytes have arrived; after
    // that it is treated as empty, its request line has no target, and the request gets the 404
    // answer.
    if (headEnd < 0 && pending->size() <= maxHeadBytes)
        return;
    const QByteArray head = headEnd < 0 ? QByteArray() : pending->left(headEnd);
    m_pendingHeads.erase(pending);
    // The target is the second space-separated word of the first line, e.g. "/?code=x" in "GET
    // /?code=x HTTP/1.1"; value(1) gives empty when it is absent.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    handleRequest(socket, requestLine.value(1));
}

void OidcRedirectListener::handleRequest(QTcpSocket *socket, const QByteArray &target)
{
    restartInactivityLimit();
    const FormFields query = formDecode(queryOf(target));
    OidcCallback callback{.code = formValue(query, QStringLiteral("code")),
                          .state = formValue(query, QStringLiteral("state")),
                          .error = formValue(query, QStringLiteral("error"))};
    if (!callback.code && !callback.error) {
        writeResponse(socket, "404 Not Found", "text/plain", "not found");
        return;
    }
    // The answer must reach the browser although the listener closes right away: the socket
    // leaves the listener and deletes itself once the page is out.
    socket->disconnect(this);
    // Sockets from nextPendingConnection are children of the server; reparenting to the
    // application keeps this one alive while the page is flushed, even after the listener and its
    // server are gone.
    socket->setParent(QCoreApplication::instance());
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
    writeResponse(socket, "200 OK", "text/html", callback.code ? successPage() : failurePage(callback.error));
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
    m_callback = std::move(callback);
    finish(Outcome::Received);
}

void OidcRedirectListener::restartInactivityLimit()
{
    m_inactivityTimer = Scheduler::current().singleShot(m_inactivityLimit, [this] { finish(Outcome::TimedOut); });
}

void OidcRedirectListener::finish(Outcome outcome)
{
    // Only the first outcome counts: a timeout after a received callback, or a second cancel, does
    // nothing.
    if (m_outcome != Outcome::Waiting)
        return;
    m_outcome = outcome;
    close();
    Q_EMIT finished();
}

} // namespace halcyra
