// The whole account against real things: the local identity provider (rotating refresh
// tokens), the stand-in service, and a private Secret Service as the keychain. One listener's
// story, step by step: sign in, sign in again, restart, expired tokens, a revoked grant.
#include "app/notice_controller.h"
#include "app/session_prompts.h"
#include "core/errors.h"
#include "marlowen/providers/providers.h"
#include "marlowen/providers/storage_providers.h"
#include "marlowen/services/auth_service.h"
#include "marlowen/services/oidc_form_encoding.h"
#include "marlowen/services/session_credentials.h"
#include "plugins/keychain_store.h"
#include "providers/app_settings_provider.h"

#include "await_task.h"
#include "fake_platform.h"
#include "identity_provider_process.h"
#include "private_secret_service.h"
#include "server_process.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;
using namespace halcyra::test;

// Qt Test runs these slots in declaration order, and they share one keychain, identity provider,
// service and fake platform. Each test therefore starts from what the previous one left: a stored
// refresh token, a running app and a login bot that may still be running.
class AccountIntegrationTest : public QObject {
    Q_OBJECT
private:
    PrivateSecretService keychain;
    IdentityProviderProcess idp;
    QTemporaryDir dataDir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<FakePlatform> fake;
    // Runs the login bot whenever the app opens a URL; the same process object is reused for every
    // sign-in.
    std::unique_ptr<QProcess> browser;
    // One run of the app: its registry and its frame.
    std::unique_ptr<Registry> registry;
    // Holds a reference to the registry, so it must be destroyed before the registry is replaced
    // or reset.
    std::unique_ptr<SessionPrompts> frame;

    // Builds one run of the app. The old frame is dropped first, because it refers to the registry
    // about to be replaced. The settings override points the app at the local service and identity
    // provider, and setInstance publishes the registry globally for code that reads it that way.
    void startApp()
    {
        frame.reset();
        registry = std::make_unique<Registry>(fake->platform);
        registry->overrideWith(appSettingsProvider, [this](Ref &) {
            return std::make_shared<AppSettings>(AppSettings{.serviceUrl = server->baseUrl(),
                                                             .identityProviderUrl = idp.baseUrl.toString(),
                                                             .clientId = IdentityProviderProcess::clientId()});
        });
        Registry::setInstance(registry.get());
        frame = std::make_unique<SessionPrompts>(*registry, nullptr);
    }
    // Tears down in the reverse order of startApp, so neither the frame nor the global instance is
    // left pointing at a destroyed registry.
    void stopApp()
    {
        frame.reset();
        Registry::setInstance(nullptr);
        registry.reset();
    }

    // This count only grows across the test case, so tests compare it before and after an action.
    int tokenRequests() const { return fake->http->sentTo(u"/oauth/v2/token"); }
    MarlowenNotifier &account() { return *registry->read(storeProvider); }
    AuthService &auth() { return *registry->read(authServiceProvider); }
    // Reads through the real keychain-backed store; it is empty when nothing is stored.
    std::optional<QString> storedRefreshToken() { return awaitTask(registry->read(sessionCredentialsProvider)->loadRefreshToken()); }

    // Revokes a token at the identity provider with a form-encoded POST carrying the token, its
    // kind and the client id, and expects 200.
    void revoke(const QString &token, const QString &kind)
    {
        HttpRequest request{.method = "POST",
                            .url = idp.endpoint(QStringLiteral("/token/revocation")),
                            .headers = {{"Content-Type", "application/x-www-form-urlencoded"}},
                            .body = formEncode({{QStringLiteral("token"), token},
                                                {QStringLiteral("token_type_hint"), kind},
                                                {QStringLiteral("client_id"), IdentityProviderProcess::clientId()}}),
                            .timeout = 10s};
        QCOMPARE(awaitTask(fake->platform.http().send(request)).statusCode, 200);
    }

    // Goes through the authenticated client, so attaching the token, renewing it on 401 and
    // replaying the request all apply.
    HttpResponse getMyStations()
    {
        return awaitTask(registry->read(authClientProvider)->send(HttpRequest{.url = server->url(QStringLiteral("/api/my-stations"))}));
    }

    // Counts occurrences of the needle in the whole service log, which also only grows.
    int serverLogCount(const QString &needle) { return int(server->log().count(needle)); }

private Q_SLOTS:
    void initTestCase()
    {
        const QString keychainFailure = keychain.start(); // first: it sets HOME for everything after
        QVERIFY2(keychainFailure.isEmpty(), qPrintable(keychainFailure));
        const QString missing = IdentityProviderProcess::missingPrerequisite();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        const QString idpFailure = idp.start(true, 3600);
        QVERIFY2(idpFailure.isEmpty(), qPrintable(idpFailure));
        QVERIFY(dataDir.isValid());
        server = std::make_unique<ServerProcess>();
        // The service gets its own data directory and the identity provider's base URL; on failure
        // its log is printed.
        QVERIFY2(server->start({QStringLiteral("--data-dir"), dataDir.path(), QStringLiteral("--idp"), idp.baseUrl.toString()}),
                 qPrintable(server->log()));

        fake = std::make_unique<FakePlatform>();
        // Replaces the fake secure store with the keychain-backed one, so tokens really pass
        // through the private keychain.
        fake->platform.setSecureStore(std::make_unique<host::KeychainStore>(QStringLiteral("Halcyra Radio account test")));
        browser = std::make_unique<QProcess>();
        // Each opened URL starts the login bot under node with the test user's credentials, and
        // the bot completes the provider's login page.
        fake->urlLauncher->onOpen = [this](const QUrl &url) {
            browser->start(IdentityProviderProcess::nodeExecutable(),
                           {IdentityProviderProcess::idpDir() + QStringLiteral("/login-bot.mjs"), url.toString(QUrl::FullyEncoded),
                            QStringLiteral("--user"), IdentityProviderProcess::user(), QStringLiteral("--password"),
                            IdentityProviderProcess::password()});
        };
    }

    // The app goes first so that none of its work is left using the fake platform, the service or
    // the identity provider after they stop.
    void cleanupTestCase()
    {
        // Work still in flight (a keychain read of a silent sign-in) ends before the app does.
        if (registry)
            QTRY_VERIFY_WITH_TIMEOUT(!auth().isAutoUnlocking() && !auth().isRenewing() && !frame->autoLoginInFlight(), 10000);
        stopApp();
        browser.reset();
        fake.reset();
        if (server)
            server->stop();
        idp.stop();
        keychain.stop();
    }

    void signInRegistersThenConflictIsIgnored()
    {
        // The first sign-in registers the account with the service and gets a 201.
        startApp();
        awaitTask(account().hydrate());
        awaitTask(auth().loginOidc(), 60s);
        QVERIFY(account().state().isOidcAuthenticated());
        QCOMPARE(account().state().user.username, std::optional<QString>(IdentityProviderProcess::user()));
        QCOMPARE(serverLogCount(QStringLiteral("path=/api/register-oidc status=201")), 1);
        QVERIFY(storedRefreshToken());

        // The bot from the first sign-in must have exited before the second sign-in restarts the
        // same process.
        browser->waitForFinished(10000);
        // The account already exists, so registration answers 409; the user is kept and the
        // refresh token is stored again.
        awaitTask(auth().loginOidc(), 60s); // the next sign-in: 409, ignored
        QCOMPARE(serverLogCount(QStringLiteral("path=/api/register-oidc status=409")), 1);
        QCOMPARE(account().state().user.username, std::optional<QString>(IdentityProviderProcess::user()));
        QCOMPARE(storedRefreshToken(), account().state().refreshToken);
        browser->waitForFinished(10000);
    }

    void restartSignsInSilentlyFromTheKeychain()
    {
        // Depends on the previous test having left a stored refresh token.
        const std::optional<QString> stored = storedRefreshToken();
        QVERIFY(stored);
        stopApp();
        const int before = tokenRequests();
        startApp();
        awaitTask(account().hydrate());
        QCOMPARE(account().state().user.username, std::optional<QString>(IdentityProviderProcess::user()));
        QTRY_VERIFY_WITH_TIMEOUT(account().state().isOidcAuthenticated() && !frame->autoLoginInFlight(), 20000);
        // A silent sign-in makes exactly one request, which trades the stored refresh token for
        // new tokens.
        QCOMPARE(tokenRequests() - before, 1);
        // The two opens come from the two sign-ins of the previous test; none was added by this
        // restart.
        QVERIFY(fake->urlLauncher->opened.size() == 2); // no browser this time
        // Rotated and stored again; neither token is in any plain file under HOME.
        const std::optional<QString> rotated = storedRefreshToken();
        QVERIFY(rotated && rotated != stored);
        QVERIFY2(keychain.filesContaining(stored->toUtf8()).isEmpty(), "a refresh token in a plain file");
        QVERIFY2(keychain.filesContaining(rotated->toUtf8()).isEmpty(), "a refresh token in a plain file");
        // After a silent sign-in, a proactive renewal is scheduled.
        QVERIFY(frame->proactiveRefreshPending());
    }

    void rejectedAccessTokenIsRenewedOnceAndReplayed()
    {
        // A token the service has not seen yet (it remembers accepted tokens for a while),
        // then refused by the provider, as an expired one is.
        const std::optional<QString> fresh = awaitTask(auth().refreshAccessToken());
        QVERIFY(fresh);
        revoke(*fresh, QStringLiteral("access_token"));
        const int before = tokenRequests();
        const int requestsBefore = serverLogCount(QStringLiteral("path=/api/my-stations"));
        const HttpResponse response = getMyStations();
        QCOMPARE(response.statusCode, 200);
        // One renewal, and one 401 followed by a replay: two requests in total reach the service.
        QCOMPARE(tokenRequests() - before, 1);
        QCOMPARE(serverLogCount(QStringLiteral("path=/api/my-stations status=401")), 1);
        QCOMPARE(serverLogCount(QStringLiteral("path=/api/my-stations")) - requestsBefore, 2);
    }

    void twentyConcurrent401sShareOneRenewal()
    {
        const std::optional<QString> fresh = awaitTask(auth().refreshAccessToken());
        QVERIFY(fresh);
        revoke(*fresh, QStringLiteral("access_token"));
        const int before = tokenRequests();
        const int okBefore = serverLogCount(QStringLiteral("path=/api/my-stations status=200"));
        // All 20 requests are started before any is awaited, so their 401s overlap and must share
        // the single renewal checked below.
        QList<std::shared_ptr<TaskProbe<HttpResponse>>> probes;
        for (int i = 0; i < 20; ++i)
            probes.append(startTask(registry->read(authClientProvider)->send(
                    HttpRequest{.url = server->url(QStringLiteral("/api/my-stations"))})));
        for (const auto &probe : probes) {
            QVERIFY(waitFor(probe, 30s));
            QCOMPARE(probe->result().statusCode, 200);
        }
        QCOMPARE(tokenRequests() - before, 1);
        QCOMPARE(serverLogCount(QStringLiteral("path=/api/my-stations status=200")) - okBefore, 20);
        // A renewal that succeeds must not set the session-expired state.
        QVERIFY(!registry->read(sessionExpiredProvider)->state().expired);
    }

    void revokedGrantEndsInTheSessionExpiredBanner()
    {
        const std::optional<QString> fresh = awaitTask(auth().refreshAccessToken());
        QVERIFY(fresh);
        revoke(*fresh, QStringLiteral("access_token"));
        // With the refresh token revoked as well, renewal fails, so the request ends in 401 and
        // the session is expired.
        revoke(*storedRefreshToken(), QStringLiteral("refresh_token"));
        QCOMPARE(getMyStations().statusCode, 401);
        QVERIFY(registry->read(sessionExpiredProvider)->state().expired);
        QCOMPARE(registry->read(noticeControllerProvider)->bannerText(), SessionPrompts::sessionExpiredText);
        QVERIFY(!account().state().isOidcAuthenticated());
        // Signed out, so the frame tries once more to sign in silently; nothing is stored.
        QTRY_VERIFY_WITH_TIMEOUT(!frame->autoLoginInFlight() && !auth().isAutoUnlocking(), 10000);
        QVERIFY(!account().state().isOidcAuthenticated());
        // After a failed renewal, the stored refresh token is removed.
        QCOMPARE(storedRefreshToken(), std::nullopt);
    }

    void anotherComputerIsNamedFromTheIdToken()
    {
        // A computer that has never signed in to this account: no stored user, and the
        // service already knows the account, so registration answers 409 without a name.
        browser->waitForFinished(10000);
        // Without a stored user, and with a 409 that carries no name, the username can only come
        // from the ID token.
        account().clearUser();
        const QString conflict = QStringLiteral("path=/api/register-oidc status=409");
        const int conflictsBefore = serverLogCount(conflict);
        awaitTask(auth().loginOidc(), 60s);
        QCOMPARE(serverLogCount(conflict) - conflictsBefore, 1);
        QCOMPARE(account().state().user.username, std::optional<QString>(IdentityProviderProcess::user()));
        browser->waitForFinished(10000);
    }
};

QTEST_GUILESS_MAIN(AccountIntegrationTest)
#include "account_integration_test.moc"
