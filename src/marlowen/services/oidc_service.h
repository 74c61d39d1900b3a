#pragma once

#include "oidc_tokens.h"

#include "core/errors.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <chrono>

namespace halcyra {

class HttpClient;
class UrlLauncher;

// The token endpoint answered with a status other than 200; the message is the Part's text
// ("Token refresh failed: " + body). The status tells a refusal (4xx) from an outage (5xx).
class TokenEndpointError : public AppError {
public:
    TokenEndpointError(QString message, int statusCode) : AppError(std::move(message)), m_statusCode(statusCode) { }
    int statusCode() const { return m_statusCode; }

private:
    int m_statusCode;
};

struct OidcSettings {
    // Origin of the identity provider: https, or http on a loopback host (local use and tests).
    QUrl identityProviderUrl;
    // This application as a public client; no secret is sent anywhere.
    QString clientId;
};

// Signs the listener in with the authorization-code flow (PKCE S256, loopback redirect,
// default browser) and renews tokens with the refresh-token grant. Keeps nothing between
// calls: the session service decides what to store. Sign-ins still waiting for the browser
// when the service is destroyed end with a StateError and free their port.
class OidcService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds signInInactivityLimit{300};
    // A provider that never answers must not leave sign-in, or every request waiting for a
    // renewal, hanging.
    static constexpr std::chrono::seconds tokenRequestTimeLimit{30};

    OidcService(OidcSettings settings, HttpClient &http, UrlLauncher &launcher, QObject *parent = nullptr);

    QCoro::Task<OidcTokens> login();
    QCoro::Task<OidcTokens> refresh(QString refreshToken);

private:
    // Static, with the settings copied in and the HTTP client and launcher taken from the
    // platform (which outlives every service), so that a running call never reads a
    // destroyed service.
    static QCoro::Task<OidcTokens> loginDesktop(OidcSettings settings, HttpClient &http, UrlLauncher &launcher,
                                                QObject *owner);
    static QCoro::Task<OidcTokens> exchangeCode(OidcSettings settings, HttpClient &http, QString code,
                                                QString redirectUri, QString codeVerifier);
    static QCoro::Task<OidcTokens> refreshDesktop(OidcSettings settings, HttpClient &http, QString refreshToken);

    static QString generateState();
    static QString generateCodeVerifier();
    static QString generateCodeChallenge(const QString &codeVerifier);

    OidcSettings m_settings;
    HttpClient &m_http;
    UrlLauncher &m_launcher;
};

} // namespace halcyra
