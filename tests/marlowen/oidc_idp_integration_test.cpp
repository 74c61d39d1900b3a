// Sign-in and renewal against the real local identity provider (tools/idp, Node.js), with the
// provider's login bot standing in for the browser.
#include "core/errors.h"
#include "core/json_read.h"
#include "core/scheduler.h"
#include "marlowen/services/oidc_form_encoding.h"
#include "marlowen/services/oidc_service.h"

#include "await_task.h"
#include "fake_platform.h"
#include "identity_provider_process.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;

namespace {
// The same values the provider writes into its users file, so the login bot signs in with a real
// account.
const QString clientId = IdentityProviderProcess::clientId();
const QString user = IdentityProviderProcess::user();
const QString password = IdentityProviderProcess::password();
// A short access-token lifetime; signInThenRenew expects expiresAt within a second of sign-in time
// plus 30 s.
constexpr int accessTokenTtlSeconds = 30;
QString idpDir() { return IdentityProviderProcess::idpDir(); }
QString nodeExecutable() { return IdentityProviderProcess::nodeExecutable(); }
} // namespace

// Each slot starts the provider, builds an OidcService on its URL, and lets the fake URL launcher
// run the login bot when the service opens the sign-in page.
class OidcIdpIntegrationTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<IdentityProviderProcess> idp;
    std::unique_ptr<OidcService> service;
    // The browser: login-bot.mjs on the URL the app opens. QProcess kills it when destroyed.
    std::unique_ptr<QProcess> browser;

    // Opening a URL through the fake launcher starts the bot on it with botOptions, running
    // alongside the awaited login.
    void playBrowser(const QStringList &botOptions)
    {
        platform->urlLauncher->onOpen = [this, botOptions](const QUrl &url) {
            // FullyEncoded passes the URL to the bot as percent-encoded text.
            browser->start(nodeExecutable(), QStringList{idpDir() + QStringLiteral("/login-bot.mjs"),
                                                         url.toString(QUrl::FullyEncoded)} + botOptions);
        };
    }

    // The browser's output: the listener's status on the first line, its page after it.
    QString browserOutput()
    {
        // On timeout a marker text is returned, and the QVERIFY2 messages then show it.
        if (!browser->waitForFinished(20000))
            return QStringLiteral("<login bot did not finish>");
        return QString::fromUtf8(browser->readAllStandardOutput() + browser->readAllStandardError());
    }

    int userinfoStatus(const QString &accessToken)
    {
        HttpRequest request{.url = idp->endpoint(QStringLiteral("/me")),
                            .headers = {{"Authorization", "Bearer " + accessToken.toUtf8()}},
                            .timeout = 10s};
        const HttpResponse response = awaitTask(platform->platform.http().send(request));
        // A 200 for a different subject gives -1, so the caller's comparison with 200 also checks
        // that the token belongs to the test user.
        if (response.statusCode == 200 && json::text(json::parseObject(response.body), u"sub") != user)
            return -1;
        return response.statusCode;
    }

    // Posts a form-encoded revocation of the refresh token for this client; the provider must
    // answer 200.
    void revoke(const QString &refreshToken)
    {
        HttpRequest request{.method = "POST",
                            .url = idp->endpoint(QStringLiteral("/token/revocation")),
                            .headers = {{"Content-Type", "application/x-www-form-urlencoded"}},
                            .body = formEncode({{QStringLiteral("token"), refreshToken},
                                                {QStringLiteral("token_type_hint"), QStringLiteral("refresh_token")},
                                                {QStringLiteral("client_id"), clientId}}),
                            .timeout = 10s};
        QCOMPARE(awaitTask(platform->platform.http().send(request)).statusCode, 200);
    }

    // Gives the error message of a refused renewal, or a marker text when the renewal succeeds, so
    // checks can match on text.
    QString refreshFailure(const QString &refreshToken)
    {
        try {
            awaitTask(service->refresh(refreshToken), 20s);
        } catch (const AppError &error) {
            return error.message();
        }
        return QStringLiteral("<renewal succeeded>");
    }

    void startProvider(bool rotateRefreshTokens)
    {
        // QVERIFY2 failures return only from this helper, which is why callers check
        // QTest::currentTestFailed afterwards.
        QVERIFY2(!nodeExecutable().isEmpty(), "node is not on the PATH: run scripts/install-deps");
        QVERIFY2(QDir(idpDir() + QStringLiteral("/node_modules")).exists(),
                 "tools/idp/node_modules is missing: run scripts/install-deps");
        const QString failure = idp->start(rotateRefreshTokens, accessTokenTtlSeconds);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The service is built only once the provider reports its URL.
        service = std::make_unique<OidcService>(OidcSettings{.identityProviderUrl = idp->baseUrl, .clientId = clientId},
                                                platform->platform.http(), *platform->urlLauncher);
    }

private Q_SLOTS:
    void init()
    {
        platform = std::make_unique<FakePlatform>();
        idp = std::make_unique<IdentityProviderProcess>();
        browser = std::make_unique<QProcess>();
    }
    void cleanup()
    {
        // The bot and the service are released before the provider they talk to.
        browser.reset();
        service.reset();
        // A sign-in left waiting by a failed check ends now, with its port, not in a later test.
        QCoreApplication::processEvents();
        idp.reset();
        platform.reset();
    }

    void signInThenRenew_data()
    {
        QTest::addColumn<bool>("rotate");
        QTest::addRow("refresh tokens rotated") << true;
        QTest::addRow("refresh tokens kept") << false;
    }
    void signInThenRenew()
    {
        QFETCH(bool, rotate);
        startProvider(rotate);
        if (QTest::currentTestFailed())
            return;
        playBrowser({QStringLiteral("--user"), user, QStringLiteral("--password"), password});

        // before and after bracket the login, so expiresAt must lie between before plus 29 s and
        // after plus 31 s.
        const QDateTime before = Scheduler::current().now();
        const OidcTokens tokens = awaitTask(service->login(), 30s);
        const QDateTime after = Scheduler::current().now();
        const QString page = browserOutput();
        // The local listener must have answered 200 with its success page.
        QVERIFY2(page.startsWith(QStringLiteral("200\n<html><body><h2>Authentication successful</h2>")), qPrintable(page));
        QVERIFY(!tokens.accessToken.isEmpty());
        QVERIFY(tokens.refreshToken && !tokens.refreshToken->isEmpty());
        QVERIFY(tokens.expiresAt);
        QVERIFY(*tokens.expiresAt >= before.addSecs(accessTokenTtlSeconds - 1));
        QVERIFY(*tokens.expiresAt <= after.addSecs(accessTokenTtlSeconds + 1));
        QCOMPARE(userinfoStatus(tokens.accessToken), 200);

        // In both modes, renewal must issue a new, working access token and a refresh token.
        const OidcTokens renewed = awaitTask(service->refresh(*tokens.refreshToken), 20s);
        QVERIFY(renewed.accessToken != tokens.accessToken);
        QCOMPARE(userinfoStatus(renewed.accessToken), 200);
        QVERIFY(renewed.refreshToken);

        if (rotate) {
            QVERIFY(*renewed.refreshToken != *tokens.refreshToken);
            // A used refresh token is refused, and revokes the whole grant with it.
            const QString reused = refreshFailure(*tokens.refreshToken);
            QVERIFY2(reused.startsWith(QStringLiteral("Token refresh failed: ")) && reused.contains(u"invalid_grant"),
                     qPrintable(reused));
            // After the reuse, even the newly issued refresh token is refused.
            QVERIFY(refreshFailure(*renewed.refreshToken).startsWith(QStringLiteral("Token refresh failed: ")));
        } else {
            // Without rotation the same refresh token comes back, and only revocation makes it
            // fail.
            QCOMPARE(*renewed.refreshToken, *tokens.refreshToken);
            revoke(*tokens.refreshToken);
            const QString revoked = refreshFailure(*tokens.refreshToken);
            QVERIFY2(revoked.startsWith(QStringLiteral("Token refresh failed: ")) && revoked.contains(u"invalid_grant"),
                     qPrintable(revoked));
        }
    }

    // The bot declines the sign-in: login fails with "no code received", and the listener's page
    // shows access_denied.
    void deniedSignIn()
    {
        startProvider(true);
        if (QTest::currentTestFailed())
            return;
        playBrowser({QStringLiteral("--deny")});
        auto probe = startTask(service->login());
        QVERIFY(waitFor(probe, 30s));
        QVERIFY_THROWS_EXCEPTION(AppError, probe->result());
        QCOMPARE(errorText(probe->error), QStringLiteral("Exception: Authentication failed: no code received"));
        const QString page = browserOutput();
        QVERIFY2(page.startsWith(QStringLiteral("200\n<html><body><h2>Authentication failed</h2><p>access_denied</p>")),
                 qPrintable(page));
    }
};

QTEST_GUILESS_MAIN(OidcIdpIntegrationTest)
#include "oidc_idp_integration_test.moc"
