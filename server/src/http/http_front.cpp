/*
 * Accepts client TCP connections and hands each to an HttpConnection, within a total cap and a
 * per-address cap. Both counts go up on accept and go down when the connection object is
 * destroyed. start() first raises the descriptor limit and may lower the total cap to fit it, then
 * listens. Each complete request comes back through the connection's callback into dispatch().
 * dispatch() runs the route's handler in runHandler(), which turns the exceptions it catches into
 * error replies, marks replies to signed-in callers no-store, and sends the reply if the
 * connection still exists.
 */
#include "http/http_front.h"

#include "http/http_connection.h"
#include "http/request_log.h"
#include "http/response_writer.h"
#include "storage/sql.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace halcyra::server {

namespace {

// IPv4 clients on a dual-stack socket arrive as ::ffff:a.b.c.d; count them as themselves.
QHostAddress clientAddress(const QHostAddress &address)
{
    // An IPv4-mapped IPv6 address gives back the plain IPv4 address; any other IPv6 address is
    // returned as it was.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

} // namespace

HttpFront::HttpFront(Router &router, FrontSettings settings, QObject *parent)
    : QTcpServer(parent)
    , m_router(router)
    , m_settings(std::move(settings))
{
    connect(this, &QTcpServer::acceptError, this, &HttpFront::onAcceptError);
}

quint16 HttpFront::start(const QHostAddress &address, quint16 port)
{
    // Use every descriptor the system allows, and keep some of them for the database, the
    // identity provider and the log: beyond that, connections are refused, not left waiting.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        // Example: a soft limit of 1024 leaves 976 usable descriptors, so a configured cap of 2000
        // drops to 976. A usable count of zero or less still allows one connection, and an
        // unlimited soft limit leaves the cap as configured.
        const auto usable = static_cast<qint64>(files.rlim_cur) - reservedDescriptors;
        if (files.rlim_cur != RLIM_INFINITY && usable < m_settings.maxConnections)
            m_settings.maxConnections = static_cast<int>(qMax<qint64>(1, usable));
    }
    // A burst of connections waits in the kernel's queue instead of having its SYNs dropped
    // (clients would retry only after 1, 3, 7 … seconds). The kernel caps this at somaxconn.
    setListenBacklogSize(4096);
    if (!listen(address, port))
        return 0;
    return serverPort();
}

// The message is printed once per pause, but each error schedules its own retry.
void HttpFront::onAcceptError(QAbstractSocket::SocketError)
{
    // Qt pauses accepting after an accept error (typically: out of file descriptors) and never
    // resumes by itself. Try again shortly; connections that end meanwhile free descriptors.
    if (!m_acceptPaused)
        std::fprintf(stderr, "halcyra-server: accept failed (%s); retrying every %lld ms\n",
                     qPrintable(errorString()), static_cast<long long>(m_settings.acceptRetryMs));
    m_acceptPaused = true;
    QTimer::singleShot(static_cast<int>(m_settings.acceptRetryMs), this, [this] { resumeAccepting(); });
}

void HttpFront::incomingConnection(qintptr descriptor)
{
    if (m_acceptPaused) {
        std::fprintf(stderr, "halcyra-server: accepting again\n");
        m_acceptPaused = false;
    }
    auto *socket = new QTcpSocket;
    // The socket did not take the descriptor, so it is closed here by hand; otherwise it would
    // stay open with nothing owning it.
    if (!socket->setSocketDescriptor(descriptor)) {
        std::fprintf(stderr, "halcyra-server: cannot take a new connection: %s\n", qPrintable(socket->errorString()));
        ::close(static_cast<int>(descriptor));
        delete socket;
        return;
    }
    const QHostAddress peer = clientAddress(socket->peerAddress());
    // operator[] inserts a zero count for a new address; if that connection is refused the entry
    // is removed again, so refused addresses do not pile up in the hash.
    int &fromPeer = m_perAddress[peer];
    if (m_connections >= m_settings.maxConnections || fromPeer >= m_settings.maxConnectionsPerAddress) {
        if (fromPeer == 0)
            m_perAddress.remove(peer);
        refuseConnection(socket);
        return;
    }
    ++m_connections;
    ++fromPeer;
    // The connection is a child of this front, which is how flushReplies() finds it; its
    // constructor makes the socket its own child.
    auto *connection = new HttpConnection(
        socket, m_router, m_settings,
        [this](HttpConnection *from, ApiRequest request, const Handler *handler) {
            // Started without waiting: it answers through the connection when its handler is done.
            dispatch(QPointer<HttpConnection>(from), std::move(request), handler);
        },
        this);
    // The address is captured by value because the socket may already be gone when this runs; the
    // entry is erased once its count reaches zero.
    connect(connection, &QObject::destroyed, this, [this, peer] {
        --m_connections;
        auto count = m_perAddress.find(peer);
        if (count != m_perAddress.end() && --*count <= 0)
            m_perAddress.erase(count);
    });
}

void HttpFront::flushReplies()
{
    // Only direct HttpConnection children are flushed; sockets refused with a 503 are children too
    // but of another type, and are left alone.
    for (HttpConnection *connection : findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly))
        connection->socket()->flush();
}

// The 503 is written with keep-alive off, and disconnectFromHost() closes once the write buffer
// has been sent. If that never happens, the timer aborts after a second; the timer is owned by the
// socket, so it dies with it. No request was read, so the log line has '-' for method and path.
void HttpFront::refuseConnection(QTcpSocket *socket)
{
    socket->setParent(this);
    const Reply reply = Reply::error(503, QStringLiteral("too_many_connections"), QStringLiteral("Too many connections"));
    socket->write(serializeReplyHead(reply, 11, false) + reply.body);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    QTimer::singleShot(1000, socket, [socket] { socket->abort(); socket->deleteLater(); });
    logRequest("-", QStringLiteral("-"), {}, 503, 0, reply.body.size());
}

// The connection is held through a QPointer and the request by value because the handler may
// suspend for any length of time, during which the client may disconnect and the connection be
// deleted.
QCoro::Task<void> HttpFront::dispatch(QPointer<HttpConnection> connection, ApiRequest request, const Handler *handler)
{
    QElapsedTimer clock;
    clock.start();
    Reply reply = co_await runHandler(request, handler);
    // Answers to a signed-in caller are that caller's: no shared cache may keep them.
    if (!request.header("authorization").isEmpty() || request.hasQuery(QStringLiteral("session"))) {
        bool hasCacheControl = false;
        // A Cache-Control header the handler set itself, in any letter case, is kept as it is.
        for (const auto &[name, value] : reply.headers)
            hasCacheControl = hasCacheControl || name.compare("cache-control", Qt::CaseInsensitive) == 0;
        if (!hasCacheControl)
            reply.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    // A connection deleted while the handler ran gets nothing; the request is logged with status
    // 499 and a body size of 0.
    if (!connection) {
        logRequest(request.method, request.encodedPath, request.query, 499, ms, 0);
        co_return;
    }
    connection->sendReply(reply);
    logRequest(request.method, request.encodedPath, request.query, reply.status, ms, reply.body.size());
}

// An ApiError keeps its own status, code, message and extra headers; the two database errors
// become 503s; any other std::exception becomes a plain 500, with its text going only to stderr.
// Only a busy database adds Retry-After, asking the client to try again after one second.
QCoro::Task<Reply> HttpFront::runHandler(const ApiRequest &request, const Handler *handler)
{
    try {
        co_return co_await (*handler)(request);
    } catch (const ApiError &error) {
        Reply reply = Reply::error(error.status(), error.code(), error.message());
        reply.headers.append(error.headers());
        co_return reply;
    } catch (const DatabaseUnavailable &error) {
        std::fprintf(stderr, "halcyra-server: database unavailable: %s\n", error.what());
        co_return Reply::error(503, QStringLiteral("database_unavailable"),
                               QStringLiteral("The database is unavailable; try again shortly"));
    } catch (const DatabaseBusy &error) {
        std::fprintf(stderr, "halcyra-server: database busy: %s\n", error.what());
        Reply reply = Reply::error(503, QStringLiteral("database_busy"),
                                   QStringLiteral("The database is busy; try again shortly"));
        reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
        co_return reply;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "halcyra-server: internal error: %s\n", error.what());
        co_return Reply::error(500, QStringLiteral("internal_error"), QStringLiteral("Internal server error"));
    }
}

} // namespace halcyra::server
