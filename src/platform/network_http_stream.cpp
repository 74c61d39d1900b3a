#include "network_http_stream.h"

#include "core/errors.h"

#include <QPointer>

#include "core/await_signal.h"

namespace halcyra {

NetworkHttpStream::NetworkHttpStream(detail::ReplyPtr reply, std::shared_ptr<QObject> manager)
    : m_manager(std::move(manager))
    , m_reply(std::move(reply))
    , m_progress(std::make_unique<detail::ReplyProgress>(m_reply.get()))
    , m_status(detail::replyStatus(*m_reply))
    , m_reason(detail::replyReason(*m_reply))
    , m_headers(detail::replyHeaders(*m_reply))
{
}

NetworkHttpStream::~NetworkHttpStream() = default;

QCoro::Task<std::optional<QByteArray>> NetworkHttpStream::read()
{
    // The stream may be aborted or destroyed while this waits: `progress` dies with the
    // stream, so it is checked before anything of `this` is touched.
    QPointer<detail::ReplyProgress> progress(m_progress.get());
    while (true) {
        if (!progress || m_aborted)
            co_return std::nullopt;
        if (m_reply->bytesAvailable() > 0) {
            QByteArray chunk = m_reply->readAll();
            m_received += chunk.size();
            co_return chunk;
        }
        if (m_reply->isFinished()) {
            const auto error = m_reply->error();
            // An HTTP status such as 404 is not a transport failure; its body has been read.
            const bool statusOnly = error == QNetworkReply::NoError
                || (error >= QNetworkReply::ContentAccessDenied && error < QNetworkReply::ProtocolUnknownError)
                || error >= QNetworkReply::InternalServerError;
            if (statusOnly && !isTruncated())
                co_return std::nullopt;
            throw SocketError(error == QNetworkReply::NoError ? QStringLiteral("Connection closed before the whole body arrived")
                                                              : m_reply->errorString());
        }
        co_await nextSignal(progress.data(), &detail::ReplyProgress::progressed);
    }
}

bool NetworkHttpStream::isTruncated() const
{
    // Qt sometimes reports a connection reset mid-body as a clean end.
    bool known = false;
    const qint64 expected = header("Content-Length").toLongLong(&known);
    return known && header("Content-Encoding").isEmpty() && m_received < expected;
}

void NetworkHttpStream::abort()
{
    m_aborted = true;
    if (m_reply) {
        // Only our own listener: disconnecting every signal of the reply would also cut the
        // reply's internal link to Qt's HTTP thread, and the connection would stay open,
        // downloading in the background.
        QObject::disconnect(m_reply.get(), nullptr, m_progress.get(), nullptr);
        m_reply->abort();
    }
    if (m_progress)
        Q_EMIT m_progress->progressed();
}

} // namespace halcyra
