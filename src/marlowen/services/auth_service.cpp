#include "auth_service.h"

#include "id_token_claims.h"
#include "oidc_service.h"
#include "session_credentials.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/scheduler.h"
#include "marlowen/providers/oidc_service_provider.h"
#include "marlowen/providers/providers.h"
#include "marlowen/providers/storage_providers.h"
#include "platform/platform.h"
#include "providers/app_settings_provider.h"

namespace halcyra {

namespace {

void logDebug(const QString &prefix, const std::exception_ptr &error)
{
    // Provider replies are quoted in some messages: never let a token through.
    qCDebug(lcApp).noquote() << redactSecrets(prefix + errorText(error));
}

// A refusal by the provider (a 4xx: unknown, used or revoked refresh token) or a reply that
// cannot be read: the stored sign-in will never work again. Outages (no connection, no
// answer, 5xx) are worth another try later.
bool isDefinitive(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TokenEndpointError &refused) {
        return refused.statusCode() >= 400 && refused.statusCode() < 500;
    } catch (const FormatError &) {
        return true;
    } catch (...) {
        return false;
    }
}

QCoro::Task<std::optional<QString>> noToken()
{
    co_return std::nullopt;
}

} // namespace

struct AuthService::Session {
    Dependencies deps;
    SingleFlight<bool> autoUnlock;
    SingleFlight<std::optional<QString>> renewal;
    std::optional<std::chrono::milliseconds> lastRenewalFailure; // scheduler's monotonic time
    std::optional<QString> idToken; // of the latest sign-in or renewal, for naming the user
};

AuthService::AuthService(Dependencies dependencies)
    : m_session(std::make_shared<Session>(Session{.deps = std::move(dependencies)}))
{
}

bool AuthService::isRenewing() const
{
    return m_session->renewal.isRunning();
}

bool AuthService::isAutoUnlocking() const
{
    return m_session->autoUnlock.isRunning();
}

QCoro::Task<> AuthService::loginOidc()
{
    return loginWith(m_session);
}

QCoro::Task<> AuthService::logoutOidc()
{
    return logoutWith(m_session);
}

QCoro::Task<bool> AuthService::tryAutoUnlock()
{
    std::shared_ptr<Session> session = m_session;
    return session->autoUnlock.run([session] { return doTryAutoUnlock(session); });
}

QCoro::Task<std::optional<QString>> AuthService::refreshAccessToken()
{
    return refreshWith(m_session);
}

QCoro::Task<> AuthService::loginWith(std::shared_ptr<Session> session)
{
    const Dependencies &deps = session->deps;
    const OidcTokens tokens = co_await deps.oidc->login();
    const UserState userBefore = deps.store->state().user;
    deps.store->setOidcTokens(tokens.accessToken, tokens.expiresAt, tokens.refreshToken);
    deps.sync->setAccessToken(tokens.accessToken);
    deps.sessionExpired->set(false);
    session->idToken = tokens.idToken;
    co_await registerAccount(session, true);
    if (!tokens.refreshToken)
        co_return;
    try {
        co_await deps.credentials->storeRefreshToken(*tokens.refreshToken);
    } catch (const AppError &error) {
        // Never kept anywhere but the keychain: without it the app works signed out.
        // The account registered a moment ago is not kept either: the stored user would
        // otherwise name an account that this computer cannot sign in to.
        deps.sync->setAccessToken(std::nullopt);
        deps.store->clearOidcTokens();
        deps.store->setUser(userBefore);
        throw AppError(QStringLiteral("Could not keep the sign-in in the keychain: ") + error.message());
    }
}

QCoro::Task<> AuthService::logoutWith(std::shared_ptr<Session> session)
{
    const Dependencies &deps = session->deps;
    deps.sync->setAccessToken(std::nullopt);
    deps.store->setSignedOut();
    std::exception_ptr keychainFailure;
    try {
        co_await deps.credentials->clearAll();
    } catch (...) {
        keychainFailure = std::current_exception();
    }
    // Signed out in memory even when the keychain could not be cleared.
    deps.store->clearOidcTokens();
    deps.store->clearUser();
    if (keychainFailure)
        std::rethrow_exception(keychainFailure);
}

QCoro::Task<bool> AuthService::doTryAutoUnlock(std::shared_ptr<Session> session)
{
    const std::optional<QString> token = co_await sharedRefresh(session);
    if (!token)
        co_return false;
    session->deps.sessionExpired->set(false);
    co_await registerAccount(session, false);
    co_return true;
}

QCoro::Task<std::optional<QString>> AuthService::refreshWith(std::shared_ptr<Session> session)
{
    const auto now = Scheduler::current().elapsed();
    if (session->lastRenewalFailure && now - *session->lastRenewalFailure < renewalBackOff)
        co_return std::nullopt;
    std::optional<QString> token = co_await sharedRefresh(session);
    if (token)
        session->deps.sessionExpired->set(false);
    co_return token;
}

QCoro::Task<std::optional<QString>> AuthService::sharedRefresh(std::shared_ptr<Session> session)
{
    return session->renewal.run([session] { return doSharedRefresh(session); });
}

QCoro::Task<std::optional<QString>> AuthService::doSharedRefresh(std::shared_ptr<Session> session)
{
    const Dependencies &deps = session->deps;
    std::optional<QString> stored;
    bool unreadable = false;
    try {
        stored = co_await deps.credentials->loadRefreshToken();
    } catch (const FormatError &) {
        logDebug(QStringLiteral("OIDC token refresh failed: "), std::current_exception());
        unreadable = true;
    }
    if (unreadable) {
        // An entry nobody can read: sign out cleanly instead of failing at every start.
        co_await endRejectedSession(session);
        co_return std::nullopt;
    }
    if (!stored)
        co_return std::nullopt;
    try {
        const OidcTokens tokens = co_await deps.oidc->refresh(*stored);
        deps.store->setOidcTokens(tokens.accessToken, tokens.expiresAt, tokens.refreshToken);
        deps.sync->setAccessToken(tokens.accessToken);
        if (tokens.idToken)
            session->idToken = tokens.idToken;
        // The provider has already retired the old token: the new one is stored before this
        // renewal ends, so no later renewal can present the used one.
        if (tokens.refreshToken)
            co_await deps.credentials->storeRefreshToken(*tokens.refreshToken);
        session->lastRenewalFailure.reset();
        co_return tokens.accessToken;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logDebug(QStringLiteral("OIDC token refresh failed: "), error);
        session->lastRenewalFailure = Scheduler::current().elapsed();
        if (!isDefinitive(error))
            co_return std::nullopt;
    }
    co_await endRejectedSession(session);
    co_return std::nullopt;
}

QCoro::Task<> AuthService::endRejectedSession(std::shared_ptr<Session> session)
{
    const Dependencies &deps = session->deps;
    try {
        co_await deps.credentials->clearRefreshToken();
    } catch (...) {
        logDebug(QStringLiteral("Could not remove the refused sign-in: "), std::current_exception());
    }
    deps.sync->setAccessToken(std::nullopt);
    deps.store->clearOidcTokens();
    deps.sessionExpired->set(true);
}

QCoro::Task<> AuthService::registerAccount(std::shared_ptr<Session> session, bool interactive)
{
    const Dependencies &deps = session->deps;
    try {
        const RegisterResponse response = co_await deps.sync->registerOidc();
        deps.store->setUser({.username = response.username.value_or(response.userId), .userId = response.userId});
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (errorText(error).contains(u"409")) {
            nameFromIdToken(session);
            co_return;
        }
        if (interactive)
            std::rethrow_exception(error);
        logDebug(QStringLiteral("Auto-login register failed: "), error);
    }
}

void AuthService::nameFromIdToken(const std::shared_ptr<Session> &session)
{
    // Already registered (from another device, or by a request that reached the service
    // first): the service keeps its 409 and names nobody, so a computer that has no stored
    // user takes the name from the ID token.
    MarlowenNotifier &store = *session->deps.store;
    if (store.state().user.username || !session->idToken)
        return;
    if (const std::optional<IdTokenUser> user = idTokenUser(*session->idToken))
        store.setUser({.username = user->name, .oidcSub = user->subject});
}

const Provider<SyncApi> syncApiProvider{
    .name = QStringLiteral("syncApiProvider"),
    .create = [](Ref &ref) {
        return std::make_shared<SyncApi>(ref.read(appSettingsProvider)->serviceUrl, ref.platform().http());
    },
};

const Provider<SessionExpiredNotifier> sessionExpiredProvider{
    .name = QStringLiteral("sessionExpiredProvider"),
    .create = [](Ref &) { return std::make_shared<SessionExpiredNotifier>(); },
};

const Provider<AuthService> authServiceProvider{
    .name = QStringLiteral("authServiceProvider"),
    .create = [](Ref &ref) {
        return std::make_shared<AuthService>(AuthService::Dependencies{
                .store = ref.read(storeProvider),
                .oidc = ref.read(oidcServiceProvider),
                .sync = ref.read(syncApiProvider),
                .credentials = ref.read(sessionCredentialsProvider),
                .sessionExpired = ref.read(sessionExpiredProvider),
        });
    },
};

const Provider<AuthClient> authClientProvider{
    .name = QStringLiteral("authClientProvider"),
    .create = [](Ref &ref) {
        std::shared_ptr<MarlowenNotifier> store = ref.read(storeProvider);
        std::shared_ptr<AuthService> auth = ref.read(authServiceProvider);
        std::shared_ptr<SessionExpiredNotifier> expired = ref.read(sessionExpiredProvider);
        std::weak_ptr<MarlowenNotifier> weakStore = store;
        std::weak_ptr<AuthService> weakAuth = auth;
        return std::make_shared<AuthClient>(
                ref.platform().http(),
                [weakStore]() -> std::optional<QString> {
                    const auto holder = weakStore.lock();
                    return holder ? holder->state().accessToken : std::nullopt;
                },
                [weakAuth]() -> QCoro::Task<std::optional<QString>> {
                    const auto service = weakAuth.lock();
                    return service ? service->refreshAccessToken() : noToken();
                },
                [expired] { expired->set(true); });
    },
};

} // namespace halcyra
