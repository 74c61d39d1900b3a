#pragma once

#include "core/registry.h"
#include "core/virtual_scheduler.h"

#include "fake_platform.h"
#include "test_http_server.h"

#include <QNetworkAccessManager>
#include <QStringList>

#include <memory>

namespace halcyra::test {

// The account on virtual time: the in-memory keychain, a scripted identity provider and a
// scripted service, both real HTTP servers on loopback. The provider issues access-N and
// refresh-N at the N-th token request and, like the real one, refuses a used refresh token.
class SessionFixture {
public:
    SessionFixture();
    ~SessionFixture();

    static QByteArray fixture(const QString &name);
    // A good token reply with these values.
    static QByteArray tokenReply(const QString &access, const QString &refresh, int expiresIn);

    QList<RecordedRequest> tokenRequests() const { return idp.requestsTo(QStringLiteral("/oauth/v2/token")); }
    void storeRefreshToken(const QString &token);
    std::optional<QString> storedRefreshToken() const;
    // Plays the browser: the provider's redirect with a code and the state it was given.
    void answerSignInsWithCode();
    // Every line logged while the fixture lives.
    static QStringList &logged();

    std::unique_ptr<ScopedVirtualTime> time = std::make_unique<ScopedVirtualTime>();
    FakePlatform fake;
    TestHttpServer idp;
    TestHttpServer service;
    std::unique_ptr<Registry> registry;
    // What the provider answers to the next token requests; empty: the rotating default.
    QList<ScriptedReply> scriptedTokenReplies;
    int tokensIssued = 0;
    int expiresIn = 3600;
    QStringList usedRefreshTokens;

private:
    QNetworkAccessManager m_browser;
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace halcyra::test
