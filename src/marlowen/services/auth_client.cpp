/*
 * Wraps an inner HttpClient so each request carries the current bearer token. All three entry
 * points authorize the request, hand it to the inner client and, on a 401, ask renewedToken for a
 * token, but only send replays the request with it. The parts sit in a shared_ptr passed to the
 * static coroutines, so a request in flight keeps its callbacks and inner reference after the
 * client is gone.
 */
#include "auth_client.h"

#include "core/logging.h"

namespace halcyra {

struct AuthClient::Parts {
    HttpClient &inner;
    TokenSource tokenSource;
    Renewer renewer;
    ExpiryHandler onExpired;
};

AuthClient::AuthClient(HttpClient &inner, TokenSource tokenSource, Renewer renewer, ExpiryHandler onExpired)
    : m_parts(std::make_shared<Parts>(Parts{inner, std::move(tokenSource), std::move(renewer), std::move(onExpired)}))
{
}

QCoro::Task<HttpResponse> AuthClient::send(HttpRequest request)
{
    return sendWith(m_parts, std::move(request));
}

QCoro::Task<std::unique_ptr<HttpStream>> AuthClient::openStream(HttpRequest request)
{
    return openStreamWith(m_parts, std::move(request));
}

QCoro::Task<HttpResponse> AuthClient::upload(HttpRequest request, QList<MultipartField> fields, MultipartFile file)
{
    return uploadWith(m_parts, std::move(request), std::move(fields), std::move(file));
}

// Works on a copy, leaving the rejected request unchanged.
HttpRequest AuthClient::replayable(const HttpRequest &request, const QString &token)
{
    HttpRequest replay = request;
    setHeader(replay.headers, "Authorization", "Bearer " + token.toUtf8());
    replay.followRedirects = true;
    return replay;
}

std::optional<QString> AuthClient::authorize(const Parts &parts, HttpRequest &request)
{
    std::optional<QString> token = parts.tokenSource();
    // An empty token counts as none: the request goes out without Authorization and none is
    // returned as the token sent.
    if (token && !token->isEmpty()) {
        setHeader(request.headers, "Authorization", "Bearer " + token->toUtf8());
        return token;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> AuthClient::renewedToken(std::shared_ptr<Parts> parts, std::optional<QString> sentToken)
{
    // A renewal that finished after this request left already gave a new token: use it
    // instead of starting another (with rotating refresh tokens each renewal costs a grant).
    const std::optional<QString> current = parts->tokenSource();
    // Example: a request left with token A and got 401; meanwhile a renewal stored B. tokenSource
    // now gives B, which differs from A, so B is returned without calling the renewer. A request
    // sent with no token also takes any token present now.
    if (current && !current->isEmpty() && current != sentToken)
        co_return current;
    std::optional<QString> token = co_await parts->renewer();
    // An absent or empty token from the renewer means renewal failed: onExpired runs and the
    // caller keeps its 401.
    if (!token || token->isEmpty()) {
        parts->onExpired();
        co_return std::nullopt;
    }
    co_return token;
}

QCoro::Task<HttpResponse> AuthClient::sendWith(std::shared_ptr<Parts> parts, HttpRequest request)
{
    const std::optional<QString> sent = authorize(*parts, request);
    HttpResponse response = co_await parts->inner.send(request);
    // Only 401 is handled; every other status, 403 included, passes through unchanged.
    if (response.statusCode != 401)
        co_return response;
    const std::optional<QString> token = co_await renewedToken(parts, sent);
    // With no new token, the caller gets the original 401 response.
    if (!token)
        co_return response;
    qCDebug(lcNetwork).noquote() << QStringLiteral("Replaying after 401: ") + QString::fromLatin1(request.method) + u' '
            + request.url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
    // The whole 401 reply is already read: nothing is left to drain.
    HttpRequest replay = replayable(request, *token);
    // The replay goes straight to the inner client, so a second 401 is returned as it is, with no
    // further renewal.
    co_return co_await parts->inner.send(std::move(replay));
}

QCoro::Task<std::unique_ptr<HttpStream>> AuthClient::openStreamWith(std::shared_ptr<Parts> parts, HttpRequest request)
{
    const std::optional<QString> sent = authorize(*parts, request);
    std::unique_ptr<HttpStream> stream = co_await parts->inner.openStream(std::move(request));
    // Streamed requests are not sent again, but a 401 still renews for the next caller.
    if (stream->statusCode() == 401)
        co_await renewedToken(parts, sent);
    co_return stream;
}

QCoro::Task<HttpResponse> AuthClient::uploadWith(std::shared_ptr<Parts> parts, HttpRequest request,
                                                 QList<MultipartField> fields, MultipartFile file)
{
    const std::optional<QString> sent = authorize(*parts, request);
    HttpResponse response = co_await parts->inner.upload(std::move(request), std::move(fields), std::move(file));
    if (response.statusCode == 401)
        co_await renewedToken(parts, sent);
    co_return response;
}

} // namespace halcyra
