#pragma once

#include "http/front_settings.h"
#include "http/request_parser.h"
#include "http/router.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

class QTcpSocket;

namespace halcyra::server {

// One client connection: feeds the bytes that arrive to the parser, one
// request at a time, and answers in the order the requests came. While a
// request is handled or its reply drains nothing more is read, so a client
// that pipelines or pushes bytes only fills the bounded socket buffers.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    // Takes a complete request and its route; answers later with sendReply().
    using RequestHandler = std::function<void(HttpConnection *, ApiRequest, const Handler *)>;

    HttpConnection(QTcpSocket *socket, const Router &router, const FrontSettings &settings, RequestHandler onRequest,
                   QObject *parent = nullptr);
    ~HttpConnection() override;

    // Writes the reply of the current request; a streamed reply takes over the socket.
    void sendReply(const Reply &reply);
    QTcpSocket *socket() const { return m_socket; }

    static constexpr qint64 readChunkBytes = 64 * 1024;
    static constexpr qint64 maxQueuedReplyBytes = 256 * 1024; // above this the next request waits
    static constexpr qint64 maxDiscardBytes = 1024 * 1024;    // read and dropped after a refused request

private:
    enum class State { readingHead, checkingHead, readingBody, handling, draining, streaming, closing };

    void startRequest();
    void onReadyRead();
    void parseInput();
    RequestParser::BodyPlan planBody(const ApiRequest &head);
    std::unique_ptr<BodySink> makeSink() const;
    QCoro::Task<void> checkHead(const HeadCheck &check, ApiRequest head);
    void startBody();
    void onParseError(const boost::beast::error_code &ec);
    void refuse(int status, const QString &code, const QString &message);
    void refuse(const Reply &reply);
    void onBytesWritten();
    void onTimeout();
    void closeAfterFlush();
    void arm(qint64 ms);

    QTcpSocket *m_socket;
    const Router &m_router;
    const FrontSettings &m_settings;
    RequestHandler m_onRequest;
    State m_state = State::readingHead;
    QByteArray m_input;
    qsizetype m_inputStart = 0; // bytes of m_input already parsed
    std::optional<RequestParser> m_parser;
    std::unique_ptr<BodySink> m_sink;
    Router::Match m_match;
    const HeadCheck *m_headCheck = nullptr; // the route's, until it has run
    std::optional<Reply> m_headRefusal;     // the route's head check refused the request
    bool m_keepAlive = true;
    bool m_continueSent = false;
    qint64 m_discarded = 0;
    QTimer m_timer;
    QElapsedTimer m_requestClock;
};

} // namespace halcyra::server
