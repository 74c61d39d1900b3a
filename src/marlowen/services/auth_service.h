#pragma once

#include "auth_client.h"
#include "sync_api.h"

#include "core/notifier.h"
#include "core/registry.h"
#include "core/single_flight.h"

#include <QString>

#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace halcyra {

class MarlowenNotifier;
class OidcService;
class SessionCredentialsService;

struct SessionExpiredState {
    bool expired = false;
    bool operator==(const SessionExpiredState &) const = default;
};

// Raised when a 401 cannot be repaired by renewal; the frame shows its banner while set.
class SessionExpiredNotifier : public Notifier<SessionExpiredState> {
public:
    using Notifier::Notifier;
    void set(bool expired) { publish({.expired = expired}); }
};

// Everything that happens to a session: interactive sign-in, registration, silent renewal
// (one at a time, shared by every caller), automatic sign-in and sign-out.
class AuthService {
public:
    // After a failed renewal, renewal on demand answers none for this long without asking.
    static constexpr std::chrono::seconds renewalBackOff{30};

    struct Dependencies {
        std::shared_ptr<MarlowenNotifier> store;
        std::shared_ptr<OidcService> oidc;
        std::shared_ptr<SyncApi> sync;
        std::shared_ptr<SessionCredentialsService> credentials;
        std::shared_ptr<SessionExpiredNotifier> sessionExpired;
    };
    explicit AuthService(Dependencies dependencies);

    // Fails with the error of the step that failed.
    QCoro::Task<> loginOidc();
    QCoro::Task<> logoutOidc();
    // True when the stored refresh token produced a new access token. Callers share a
    // running attempt.
    QCoro::Task<bool> tryAutoUnlock();
    // A new access token, or none (at once during the back-off after a failure).
    QCoro::Task<std::optional<QString>> refreshAccessToken();

    bool isRenewing() const;
    bool isAutoUnlocking() const;

private:
    struct Session;
    static QCoro::Task<> loginWith(std::shared_ptr<Session> session);
    static QCoro::Task<> logoutWith(std::shared_ptr<Session> session);
    static QCoro::Task<bool> doTryAutoUnlock(std::shared_ptr<Session> session);
    static QCoro::Task<std::optional<QString>> refreshWith(std::shared_ptr<Session> session);
    static QCoro::Task<std::optional<QString>> sharedRefresh(std::shared_ptr<Session> session);
    static QCoro::Task<std::optional<QString>> doSharedRefresh(std::shared_ptr<Session> session);
    static QCoro::Task<> registerAccount(std::shared_ptr<Session> session, bool interactive);
    static void nameFromIdToken(const std::shared_ptr<Session> &session);
    static QCoro::Task<> endRejectedSession(std::shared_ptr<Session> session);

    std::shared_ptr<Session> m_session;
};

extern const Provider<SyncApi> syncApiProvider;
extern const Provider<SessionExpiredNotifier> sessionExpiredProvider;
extern const Provider<AuthService> authServiceProvider;
// The account's client for every service client; rebuilt never (it reads the token per request).
extern const Provider<AuthClient> authClientProvider;

} // namespace halcyra
