#include "http/http_connection.h"

#include "http/request_log.h"
#include "http/response_writer.h"
#include "http/stream_stall_watch.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>

#include <QDir>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryFile>

#include <sys/socket.h>

namespace halcyra::server {

namespace http = boost::beast::http;

HttpConnection::HttpConnection(QTcpSocket *socket, const Router &router, const FrontSettings &settings,
                               RequestHandler onRequest, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_router(router)
    , m_settings(settings)
    , m_onRequest(std::move(onRequest))
{
    m_socket->setParent(this);
    // Qt stops reading from the kernel once this much waits unread: the
    // client's further bytes stay in its own send buffer.
    m_socket->setReadBufferSize(readChunkBytes);
    // Replies are written whole; waiting to coalesce them only adds the peer's delayed-ACK time.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            deleteLater();
    });
    startRequest();
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::arm(qint64 ms)
{
    m_timer.start(static_cast<int>(qBound<qint64>(1, ms, 24LL * 3600 * 1000)));
}

void HttpConnection::startRequest()
{
    m_state = State::readingHead;
    m_sink.reset();
    m_match = {};
    m_headRefusal.reset();
    m_headCheck = nullptr;
    m_continueSent = false;
    m_parser.emplace(m_settings.maxHeadBytes, qMax<qint64>(m_router.largestBody(), 0),
                     [this](const ApiRequest &head) { return planBody(head); });
    // The parser stops after the head, so that no body byte is taken before the head is checked.
    m_parser->eager(false);
    m_parser->request().remote = m_socket->peerAddress();
    arm(m_inputStart < m_input.size() ? m_settings.headerTimeoutMs : m_settings.idleTimeoutMs);
    parseInput();
    if (m_state == State::readingHead || m_state == State::readingBody)
        onReadyRead();
}

void HttpConnection::onReadyRead()
{
    if (m_state == State::closing) {
        // After a refusal: drop what the client still sends, so that closing does not reset the
        // connection before it has read the answer. Past a limit nothing more is read: the
        // client's sending stalls until the close time-out ends the connection.
        if (m_discarded <= maxDiscardBytes)
            m_discarded += m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    if (m_state != State::readingHead && m_state != State::readingBody)
        return; // one request at a time: the rest waits in the socket
    while (m_socket->bytesAvailable() > 0 && (m_state == State::readingHead || m_state == State::readingBody)) {
        if (m_state == State::readingHead && m_inputStart == m_input.size())
            arm(m_settings.headerTimeoutMs); // the first byte of a request starts its head's clock
        if (m_inputStart > 0) {
            m_input.remove(0, m_inputStart);
            m_inputStart = 0;
        }
        m_input += m_socket->read(readChunkBytes);
        if (m_state == State::readingBody)
            arm(m_settings.idleTimeoutMs);
        parseInput();
    }
}

void HttpConnection::parseInput()
{
    while ((m_state == State::readingHead || m_state == State::readingBody) && m_inputStart < m_input.size()) {
        boost::beast::error_code ec;
        const std::size_t used = m_parser->put(
            boost::asio::const_buffer(m_input.constData() + m_inputStart, static_cast<std::size_t>(m_input.size() - m_inputStart)),
            ec);
        m_inputStart += static_cast<qsizetype>(used);
        if (ec == http::error::need_more) {
            if (used == 0)
                return;
            continue;
        }
        if (ec) {
            onParseError(ec);
            return;
        }
        if (m_state == State::readingHead && m_parser->is_header_done()) {
            m_requestClock.start();
            const HeadCheck *check = std::exchange(m_headCheck, nullptr);
            if (check && !m_parser->is_done()) {
                // Nothing more is read (nor 100 Continue sent) until the head's check has answered.
                m_state = State::checkingHead;
                m_timer.stop();
                checkHead(*check, m_parser->request());
                return;
            }
            m_state = State::readingBody;
            startBody();
        }
        if (m_parser->is_done()) {
            m_timer.stop();
            m_state = State::handling;
            m_keepAlive = m_parser->keep_alive();
            if (m_headRefusal) {
                refuse(*m_headRefusal);
                return;
            }
            if (!m_match.handler) {
                if (m_match.pathKnown)
                    refuse(405, QStringLiteral("method_not_allowed"), QStringLiteral("Method not allowed"));
                else
                    refuse(404, QStringLiteral("not_found"), QStringLiteral("No such endpoint"));
                return;
            }
            ApiRequest request = std::move(m_parser->request());
            if (auto *memory = dynamic_cast<MemoryBodySink *>(m_sink.get()))
                request.body = memory->take();
            else if (auto *file = dynamic_cast<FileBodySink *>(m_sink.get()))
                request.bodyFile = file->take();
            request.params = std::move(m_match.params);
            m_onRequest(this, std::move(request), m_match.handler);
            return;
        }
    }
}

RequestParser::BodyPlan HttpConnection::planBody(const ApiRequest &head)
{
    m_match = m_router.match(head.method, head.segments);
    if (!m_match.handler)
        return {.maxBodyBytes = 0, .sink = nullptr}; // answered 404/405 once complete; a body is refused
    if (m_match.checkHead) {
        m_headCheck = m_match.checkHead;
        return {.maxBodyBytes = m_match.maxBodyBytes, .sink = nullptr}; // the sink comes once the check passed
    }
    m_sink = makeSink();
    return {.maxBodyBytes = m_match.maxBodyBytes, .sink = m_sink.get()};
}

std::unique_ptr<BodySink> HttpConnection::makeSink() const
{
    if (m_match.storage == BodyStorage::file)
        return std::make_unique<FileBodySink>(m_settings.uploadDir.isEmpty() ? QDir::tempPath() : m_settings.uploadDir);
    return std::make_unique<MemoryBodySink>();
}

QCoro::Task<void> HttpConnection::checkHead(const HeadCheck &check, ApiRequest head)
{
    QPointer<HttpConnection> self(this);
    std::optional<Reply> refusal;
    try {
        QCoro::Task<std::optional<Reply>> checking = check(std::move(head));
        refusal = co_await checking;
    } catch (const ApiError &error) {
        refusal = Reply::error(error.status(), error.code(), error.message());
        refusal->headers.append(error.headers());
    } catch (const std::exception &) {
        refusal = Reply::error(500, QStringLiteral("internal_error"), QStringLiteral("Internal server error"));
    }
    if (!self || m_state != State::checkingHead)
        co_return; // the client went away meanwhile
    if (refusal) {
        // The body is refused unread, and the connection closed after the answer.
        m_headRefusal = std::move(refusal);
        refuse(*m_headRefusal);
        co_return;
    }
    m_sink = makeSink();
    m_parser->setSink(m_sink.get());
    m_state = State::readingBody;
    startBody();
    parseInput();
    if (m_state == State::readingBody)
        onReadyRead(); // what arrived while the check ran
}

void HttpConnection::startBody()
{
    m_parser->eager(true);
    arm(m_settings.idleTimeoutMs);
    if (m_parser->expectsContinue() && !m_parser->is_done() && !m_continueSent) {
        m_continueSent = true;
        m_socket->write(serializeContinue(m_parser->httpVersion()));
    }
}

void HttpConnection::onParseError(const boost::beast::error_code &ec)
{
    if (m_headRefusal)
        refuse(*m_headRefusal);
    else if (ec == http::error::header_limit)
        refuse(431, QStringLiteral("header_too_large"),
               QStringLiteral("Request head exceeds %1 bytes").arg(m_settings.maxHeadBytes));
    else if (ec == http::error::body_limit && m_parser->sinkFailed())
        refuse(500, QStringLiteral("internal_error"), QStringLiteral("Cannot store the request body"));
    else if (ec == http::error::body_limit && !m_match.handler && m_parser->is_header_done())
        refuse(m_match.pathKnown ? 405 : 404, m_match.pathKnown ? QStringLiteral("method_not_allowed") : QStringLiteral("not_found"),
               m_match.pathKnown ? QStringLiteral("Method not allowed") : QStringLiteral("No such endpoint"));
    else if (ec == http::error::body_limit)
        refuse(413, QStringLiteral("body_too_large"),
               QStringLiteral("Request body exceeds %1 bytes").arg(m_match.maxBodyBytes));
    else
        refuse(400, QStringLiteral("bad_request"), QStringLiteral("Malformed HTTP request"));
}

void HttpConnection::refuse(int status, const QString &code, const QString &message)
{
    refuse(Reply::error(status, code, message));
}

void HttpConnection::refuse(const Reply &reply)
{
    // A request that was not read to its end leaves the connection in an unknown place.
    if (!m_parser->is_done())
        m_keepAlive = false;
    const ApiRequest &request = m_parser->request();
    const int status = reply.status;
    logRequest(request.method.isEmpty() ? QByteArray("-") : request.method,
               request.encodedPath.isEmpty() ? QStringLiteral("-") : request.encodedPath, request.query, status,
               m_requestClock.isValid() ? m_requestClock.nsecsElapsed() / 1e6 : 0, reply.body.size());
    sendReply(reply);
}

void HttpConnection::sendReply(const Reply &reply)
{
    if (m_state == State::closing || m_state == State::streaming)
        return;
    const int version = m_parser ? m_parser->httpVersion() : 11;
    const QByteArray head = serializeReplyHead(reply, version, m_keepAlive);
    if (reply.stream) {
        m_socket->write(head);
        m_state = State::streaming;
        m_timer.stop();
        // The idle time-out holds for streams too: a listener that takes nothing is let go.
        new StreamStallWatch(m_socket, m_settings.idleTimeoutMs);
        reply.stream(m_socket);
        return;
    }
    m_socket->write(head + reply.body); // one write: head and body leave in the same segments
    if (!m_keepAlive) {
        closeAfterFlush();
        return;
    }
    m_state = State::draining;
    arm(m_settings.idleTimeoutMs);
    // Later, not from inside the handler's call chain: pipelined requests must not recurse.
    QMetaObject::invokeMethod(this, &HttpConnection::onBytesWritten, Qt::QueuedConnection);
}

void HttpConnection::onBytesWritten()
{
    if (m_state == State::draining) {
        arm(m_settings.idleTimeoutMs);
        if (m_socket->bytesToWrite() <= maxQueuedReplyBytes)
            startRequest();
    } else if (m_state == State::closing) {
        arm(m_settings.idleTimeoutMs);
        if (m_socket->bytesToWrite() == 0)
            ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR); // the client reads to the end, then closes
    }
}

void HttpConnection::closeAfterFlush()
{
    m_state = State::closing;
    arm(qMin<qint64>(m_settings.idleTimeoutMs, 5000));
    onBytesWritten();
    onReadyRead();
}

void HttpConnection::onTimeout()
{
    if (m_state == State::readingHead && m_inputStart < m_input.size()) {
        m_keepAlive = false;
        refuse(408, QStringLiteral("request_timeout"), QStringLiteral("The request did not arrive in time"));
        return;
    }
    // Idle between requests, a stalled body, or a reply nobody reads.
    m_socket->abort();
    deleteLater();
}

} // namespace halcyra::server
