#pragma once

#include "platform/http_client.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace halcyra {

// The HTTP client under every service client: sends the account's bearer token and, when
// the service answers 401, renews the token (one renewal shared by every request waiting at
// that moment) and sends the request once more. Multipart uploads and streamed requests are
// not sent again; a 401 that no renewal repairs calls the expiry handler.
class AuthClient final : public HttpClient {
public:
    using TokenSource = std::function<std::optional<QString>()>;
    using Renewer = std::function<QCoro::Task<std::optional<QString>>()>;
    using ExpiryHandler = std::function<void()>;

    // inner must outlive every request sent through this client.
    AuthClient(HttpClient &inner, TokenSource tokenSource, Renewer renewer, ExpiryHandler onExpired);

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    QCoro::Task<std::unique_ptr<HttpStream>> openStream(HttpRequest request) override;
    QCoro::Task<HttpResponse> upload(HttpRequest request, QList<MultipartField> fields, MultipartFile file) override;

    // A copy of a rejected in-memory request carrying the new token.
    static HttpRequest replayable(const HttpRequest &request, const QString &token);

private:
    struct Parts;
    // Static over shared parts, so a request in flight outlives a replaced client.
    static QCoro::Task<HttpResponse> sendWith(std::shared_ptr<Parts> parts, HttpRequest request);
    static QCoro::Task<std::unique_ptr<HttpStream>> openStreamWith(std::shared_ptr<Parts> parts, HttpRequest request);
    static QCoro::Task<HttpResponse> uploadWith(std::shared_ptr<Parts> parts, HttpRequest request,
                                                QList<MultipartField> fields, MultipartFile file);
    // The token to use after a 401 of a request sent with sentToken, or none.
    static QCoro::Task<std::optional<QString>> renewedToken(std::shared_ptr<Parts> parts, std::optional<QString> sentToken);
    static std::optional<QString> authorize(const Parts &parts, HttpRequest &request);

    std::shared_ptr<Parts> m_parts;
};

} // namespace halcyra
