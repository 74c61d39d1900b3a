#pragma once

#include "http_client.h"
#include "network_reply_helpers.h"

namespace halcyra {

class NetworkHttpStream final : public HttpStream {
public:
    // manager: kept alive as long as the reply that it created.
    explicit NetworkHttpStream(detail::ReplyPtr reply, std::shared_ptr<QObject> manager = nullptr);
    ~NetworkHttpStream() override;

    int statusCode() const override { return m_status; }
    QByteArray reasonPhrase() const override { return m_reason; }
    HttpHeaders headers() const override { return m_headers; }
    QCoro::Task<std::optional<QByteArray>> read() override;
    void abort() override;

private:
    bool isTruncated() const;

    std::shared_ptr<QObject> m_manager; // before the reply: destroyed after it
    detail::ReplyPtr m_reply;
    std::unique_ptr<detail::ReplyProgress> m_progress;
    int m_status = 0;
    QByteArray m_reason;
    HttpHeaders m_headers;
    bool m_aborted = false;
    qint64 m_received = 0;
};

} // namespace halcyra
