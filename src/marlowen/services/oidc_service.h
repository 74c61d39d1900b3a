#pragma once

#include "oidc_tokens.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <chrono>

namespace halcyra {

class HttpClient;
class UrlLauncher;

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
