#include "network_http_stream.h"

#include "core/errors.h"

#include <QPointer>

#include "core/await_signal.h"

namespace halcyra {

NetworkHttpStream::NetworkHttpStream(detail::ReplyPtr reply)
    : m_reply(std::move(reply))
    , m_progress(std::make_unique<detail::ReplyProgress>(m_reply.get()))
    , m_status(detail::replyStatus(*m_reply))
    , m_reason(detail::replyReason(*m_reply))
    , m_headers(detail::replyHeaders(*m_reply))
{
}

NetworkHttpStream::~NetworkHttpStream() = default;

QCoro::Task<std::optional<QByteArray>> NetworkHttpStream::read()
{
    QPointer<detail::ReplyProgress> progress(m_progress.get());
    while (true) {
        if (m_aborted || !progress)
            co_return std::nullopt;
        if (m_reply->bytesAvailable() > 0)
            co_return m_reply->readAll();
        if (m_reply->isFinished()) {
            const auto error = m_reply->error();
            // An HTTP status such as 404 is not a transport failure; its body has been read.
            if (error == QNetworkReply::NoError || (error >= QNetworkReply::ContentAccessDenied && error < QNetworkReply::ProtocolUnknownError)
                || (error >= QNetworkReply::InternalServerError))
                co_return std::nullopt;
            throw SocketError(m_reply->errorString());
        }
        co_await nextSignal(progress.data(), &detail::ReplyProgress::progressed);
    }
}

void NetworkHttpStream::abort()
{
    m_aborted = true;
    if (m_reply) {
        m_reply->disconnect();
        m_reply->abort();
    }
    if (m_progress)
        Q_EMIT m_progress->progressed();
}

} // namespace halcyra
