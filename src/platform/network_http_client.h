#pragma once

#include "http_client.h"

class QNetworkAccessManager;

namespace halcyra {

// The default HttpClient over QNetworkAccessManager. One instance is shared by the app.
class NetworkHttpClient final : public HttpClient {
public:
    NetworkHttpClient();
    ~NetworkHttpClient() override;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    QCoro::Task<std::unique_ptr<HttpStream>> openStream(HttpRequest request) override;
    QCoro::Task<HttpResponse> upload(HttpRequest request, QList<MultipartField> fields,
                                     MultipartFile file) override;

private:
    // Shared with every request in flight, so that destroying the client never frees a
    // reply that a request (or an open stream) still holds.
    std::shared_ptr<QNetworkAccessManager> m_manager;
};

} // namespace halcyra
