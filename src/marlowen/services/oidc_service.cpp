/*
 * Drives the OAuth authorization-code sign-in with PKCE in the user's browser, and the
 * refresh-token grant, against one identity provider. login() opens a loopback listener, sends the
 * browser to the authorize endpoint with a random state and a SHA-256 challenge of a random
 * verifier, waits for the listener's callback, checks it and exchanges the code at the token
 * endpoint; refresh() posts the refresh token to that same endpoint. Both check the provider
 * address first, both turn any status other than 200 into TokenEndpointError, and both parse the
 * body with OidcTokens::fromJson.
 */
#include "oidc_service.h"

#include "oidc_form_encoding.h"
#include "oidc_redirect_listener.h"

#include "core/await_signal.h"
#include "core/errors.h"
#include "core/json_read.h"
#include "platform/http_client.h"
#include "platform/ports.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcOidc, "halcyra.marlowen.oidc", QtInfoMsg)

namespace halcyra {

namespace {

const QString scopes = QStringLiteral("openid profile email offline_access");

bool isLoopbackHost(const QString &host)
{
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

// Codes and refresh tokens travel to this address: it must be https, except on this machine.
void checkProviderUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const bool allowedScheme = scheme == u"https" || (scheme == u"http" && isLoopbackHost(url.host()));
    // Besides the scheme, the address must have a host and no user info, query or fragment; a path
    // is allowed and becomes the prefix of every endpoint.
    if (!url.isValid() || !allowedScheme || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment()) {
        throw ArgumentError(QStringLiteral("Identity provider address must be an https origin: ")
                            + url.toDisplayString(QUrl::RemoveUserInfo));
    }
}

QUrl endpoint(const OidcSettings &settings, QStringView path)
{
    QUrl url = settings.identityProviderUrl;
    url.setPath(url.path() + path);
    return url;
}

HttpRequest tokenRequest(const OidcSettings &settings, const FormFields &fields)
{
    HttpRequest request;
    request.method = "POST";
    request.url = endpoint(settings, u"/oauth/v2/token");
    setHeader(request.headers, "Content-Type", "application/x-www-form-urlencoded");
    request.body = formEncode(fields);
    request.timeout = OidcService::tokenRequestTimeLimit;
    return request;
}

AppError authenticationFailed(const QString &reason)
{
    return AppError(QStringLiteral("Authentication failed: ") + reason);
}

} // namespace

OidcService::OidcService(OidcSettings settings, HttpClient &http, UrlLauncher &launcher, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_http(http)
    , m_launcher(launcher)
{
}

QCoro::Task<OidcTokens> OidcService::login()
{
    return loginDesktop(m_settings, m_http, m_launcher, this);
}

QCoro::Task<OidcTokens> OidcService::refresh(QString refreshToken)
{
    return refreshDesktop(m_settings, m_http, std::move(refreshToken));
}

QCoro::Task<OidcTokens> OidcService::loginDesktop(OidcSettings settings, HttpClient &http, UrlLauncher &launcher,
                                                  QObject *owner)
{
    checkProviderUrl(settings.identityProviderUrl);
    // Owned by this call alone: every way out of it, destruction included, frees the port.
    auto listener = std::make_unique<OidcRedirectListener>(signInInactivityLimit);
    listener->listen();
    // If the owning service is destroyed mid-wait, the listener ends as Cancelled and this call
    // throws StateError; the connection goes away with the listener when it is destroyed.
    QObject::connect(owner, &QObject::destroyed, listener.get(), &OidcRedirectListener::cancel);
    const QString redirectUri = QStringLiteral("http://localhost:") + QString::number(listener->port());
    const QString codeVerifier = generateCodeVerifier();
    const QString state = generateState();

    QUrl authorizationUrl = endpoint(settings, u"/oauth/v2/authorize");
    authorizationUrl.setQuery(QString::fromLatin1(formEncode({
        {QStringLiteral("client_id"), settings.clientId},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("scope"), scopes},
        {QStringLiteral("state"), state},
        {QStringLiteral("code_challenge"), generateCodeChallenge(codeVerifier)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
    })));

    // The listener already accepts connections at this point, so a redirect that arrives while the
    // browser is being opened is handled before startWaiting.
    const bool opened = co_await launcher.open(authorizationUrl);
    if (!opened) {
        listener->close();
        throw AppError(QStringLiteral("Could not open browser for authentication"));
    }
    qCDebug(lcOidc) << "Sign-in: waiting for the browser's redirect on port" << listener->port();
    listener->startWaiting();
    // A redirect may have finished the listener already during the launcher's await; waiting for
    // finished then would never return, so the outcome is checked first.
    if (listener->outcome() == OidcRedirectListener::Outcome::Waiting)
        co_await nextSignal(listener.get(), &OidcRedirectListener::finished);

    const auto outcome = listener->outcome();
    const OidcCallback callback = listener->callback().value_or(OidcCallback{});
    // Destroying the listener here frees the port before the checks below throw or the code
    // exchange starts.
    listener.reset();
    if (outcome == OidcRedirectListener::Outcome::Cancelled)
        throw StateError(QStringLiteral("Sign-in cancelled"));
    if (!callback.code)
        throw authenticationFailed(callback.state ? QStringLiteral("no code received") : QStringLiteral("timed out"));
    // An absent state also differs from the generated one and fails here.
    if (callback.state != state)
        throw authenticationFailed(QStringLiteral("state mismatch"));
    co_return co_await exchangeCode(std::move(settings), http, *callback.code, redirectUri, codeVerifier);
}

QCoro::Task<OidcTokens> OidcService::exchangeCode(OidcSettings settings, HttpClient &http, QString code,
                                                  QString redirectUri, QString codeVerifier)
{
    HttpRequest request = tokenRequest(settings, {
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("client_id"), settings.clientId},
        {QStringLiteral("code"), code},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("code_verifier"), codeVerifier},
    });
    const HttpResponse response = co_await http.send(std::move(request));
    if (response.statusCode != 200)
        throw TokenEndpointError(QStringLiteral("Token exchange failed: ") + response.text(), response.statusCode);
    co_return OidcTokens::fromJson(json::parseObject(response.body));
}

QCoro::Task<OidcTokens> OidcService::refreshDesktop(OidcSettings settings, HttpClient &http, QString refreshToken)
{
    // The refresh token is sent to this address, so it gets the same origin check as sign-in.
    checkProviderUrl(settings.identityProviderUrl);
    HttpRequest request = tokenRequest(settings, {
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("client_id"), settings.clientId},
        {QStringLiteral("refresh_token"), refreshToken},
    });
    const HttpResponse response = co_await http.send(std::move(request));
    if (response.statusCode != 200)
        throw TokenEndpointError(QStringLiteral("Token refresh failed: ") + response.text(), response.statusCode);
    OidcTokens tokens = OidcTokens::fromJson(json::parseObject(response.body));
    // A provider that does not rotate sends no new refresh token: the old one stays in use.
    if (!tokens.refreshToken)
        tokens.refreshToken = refreshToken;
    co_return tokens;
}

QString OidcService::generateState()
{
    return randomBase64Url(16);
}

QString OidcService::generateCodeVerifier()
{
    return randomBase64Url(32);
}

QString OidcService::generateCodeChallenge(const QString &codeVerifier)
{
    // The challenge is the SHA-256 of the verifier's text, base64url-encoded without padding: 32
    // digest bytes give 43 characters.
    const QByteArray digest = QCryptographicHash::hash(codeVerifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace halcyra
