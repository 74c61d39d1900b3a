/*
 * Wires the frame-wide session and playback prompts to the registry. The constructor runs
 * attach(), which subscribes to the account store, the session-expired flag, the player's two
 * notice fields, banner actions and the application's foreground state, then acts once on the
 * state already present. Automatic sign-in goes from onAccountChanged through a zero-delay
 * scheduler shot to tryAutoLogin. There, m_autoLoginInFlight blocks overlapping attempts until
 * runAutoLogin clears it. Proactive renewal keeps a single pending timer that each expiry change
 * replaces. Banners and snack bars all go through the registry's NoticeController.
 */
#include "session_prompts.h"

#include "notice_controller.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/start_detached.h"
#include "marlowen/providers/providers.h"
#include "marlowen/services/auth_service.h"
#include "providers/audio_provider.h"

#include <QGuiApplication>

namespace halcyra {

namespace {
// Takes the service by shared_ptr, so the coroutine keeps it alive across the awaited unlock;
// exceptions leave the task for whoever starts it.
QCoro::Task<> renewNow(std::shared_ptr<AuthService> auth)
{
    co_await auth->tryAutoUnlock();
}
} // namespace

// The banner's text doubles as its identity: onBannerAction compares the shown text with this to
// tell its own banner from others.
const QString SessionPrompts::sessionExpiredText = QStringLiteral("Your session expired. Please sign in again.");
const QString SessionPrompts::signInAction = QStringLiteral("Sign in");
const QString SessionPrompts::dismissAction = QStringLiteral("Dismiss");

// Uses the registry singleton, so QML can create the object with only a parent.
SessionPrompts::SessionPrompts(QObject *parent)
    : SessionPrompts(*Registry::instance(), parent)
{
}

SessionPrompts::SessionPrompts(Registry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{
    attach();
}

SessionPrompts::~SessionPrompts() = default;

// Example: an expiry 10 minutes ahead gives 600000 - 60000 = 540000 ms. An expiry 30 s ahead gives
// -30000 ms, raised to the 5000 ms floor. An already past expiry also waits 5 s rather than firing
// at once.
std::chrono::milliseconds SessionPrompts::proactiveRefreshDelay(const QDateTime &now, const QDateTime &expiry)
{
    const std::chrono::milliseconds delay =
            std::chrono::milliseconds(now.msecsTo(expiry)) - std::chrono::milliseconds(renewBeforeExpiry);
    return std::max(delay, std::chrono::milliseconds(minimumRenewalDelay));
}

void SessionPrompts::attach()
{
    auto *account = m_registry.read(storeProvider).get();
    connect(account, &NotifierBase::stateChanged, this, &SessionPrompts::onAccountChanged);
    // Reacts only to changes of tokenExpiry, not to every store change; the callback ignores its
    // first argument.
    m_registry.listen(
            storeProvider, [](const MarlowenState &state) { return state.tokenExpiry; },
            [this](const auto &, const std::optional<QDateTime> &expiry) { scheduleProactiveRefresh(expiry); }, this);
    m_registry.listen(
            sessionExpiredProvider, [](const SessionExpiredState &state) { return state.expired; },
            [this](bool, bool expired) { onSessionExpiredChanged(expired); }, this);
    m_registry.listen(
            audioPlayerProvider, [](const PlayerState &state) { return state.errorNotice; },
            [this](const auto &, const std::optional<QString> &notice) {
                // Returns early when the field holds no notice, such as after it has been cleared.
                if (!notice)
                    return;
                showPlaybackNotice(notice);
                // Clearing the notice after showing it lets the same text, arriving again later,
                // register as a new change.
                m_registry.read(audioPlayerProvider)->clearErrorNotice();
            },
            this);
    m_registry.listen(
            audioPlayerProvider, [](const PlayerState &state) { return state.takeoverNotice; },
            [this](const auto &, const std::optional<QString> &notice) {
                if (!notice)
                    return;
                showPlaybackNotice(notice);
                m_registry.read(audioPlayerProvider)->clearTakeoverNotice();
            },
            this);
    connect(m_registry.read(noticeControllerProvider).get(), &NoticeController::bannerActionTriggered, this,
            &SessionPrompts::onBannerAction);
    // Only a GUI application has a foreground; a plain one (tools, tests) has no such state.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &SessionPrompts::onApplicationStateChanged);

    // The frame's first build.
    onAccountChanged();
    // The listeners above cover later changes; these two calls act on the account and expiry
    // already there when the frame is built.
    scheduleProactiveRefresh(account->state().tokenExpiry);
}

void SessionPrompts::onAccountChanged()
{
    const MarlowenState &state = m_registry.read(storeProvider)->state();
    // Skips while the store is not yet hydrated, when already signed in, after an explicit
    // sign-out, or while an attempt is already queued.
    if (!state.hydrated || state.isOidcAuthenticated() || state.signedOut || m_autoLoginAfterFrame.isActive())
        return;
    // After the current frame, like a post-frame callback: the guard drops repeats.
    m_autoLoginAfterFrame = Scheduler::current().singleShot(std::chrono::milliseconds(0), [this] { tryAutoLogin(); });
}

void SessionPrompts::tryAutoLogin()
{
    // Reached both from the deferred shot and on return to the foreground, so overlapping triggers
    // must not start a second unlock.
    if (m_autoLoginInFlight)
        return;
    const MarlowenState &state = m_registry.read(storeProvider)->state();
    // Rechecked because the state may have changed between scheduling and running.
    if (!state.hydrated || state.isOidcAuthenticated() || state.signedOut)
        return;
    m_autoLoginInFlight = true;
    // The QPointer lets the coroutine find out whether this object still exists when the unlock
    // ends.
    runAutoLogin(QPointer<SessionPrompts>(this), m_registry.read(authServiceProvider));
}

QCoro::Task<> SessionPrompts::runAutoLogin(QPointer<SessionPrompts> self, std::shared_ptr<AuthService> auth)
{
    try {
        co_await auth->tryAutoUnlock();
    } catch (...) {
        // A failed automatic sign-in is only logged at debug level, with secrets redacted, and is
        // not shown to the user.
        qCDebug(lcApp).noquote() << redactSecrets(QStringLiteral("OIDC auto-login failed: ")
                                                  + errorText(std::current_exception()));
    }
    // The flag is cleared on success and failure alike, so the next trigger can retry; the guard
    // skips the write if this object was destroyed during the await.
    if (self)
        self->m_autoLoginInFlight = false;
}

void SessionPrompts::scheduleProactiveRefresh(const std::optional<QDateTime> &expiry)
{
    // Cancelling first means a new expiry replaces the pending renewal, and a cleared expiry
    // leaves none at all.
    m_proactiveTimer.cancel();
    if (!expiry)
        return;
    const auto delay = proactiveRefreshDelay(Scheduler::current().now(), *expiry);
    // A weak_ptr so the timer does not keep the service alive; if it is gone when the timer fires,
    // nothing happens.
    std::weak_ptr<AuthService> auth = m_registry.read(authServiceProvider);
    m_proactiveTimer = Scheduler::current().singleShot(delay, [auth] {
        if (const auto service = auth.lock())
            startDetached(renewNow(service), QStringLiteral("Proactive token refresh failed: "));
    });
}

void SessionPrompts::onSessionExpiredChanged(bool expired)
{
    NoticeController &notices = *m_registry.read(noticeControllerProvider);
    // Hides whatever banner is up; the expired banner comes back only when the flag is set, so
    // clearing the flag removes it.
    notices.hideBanner();
    if (expired)
        notices.showBanner(sessionExpiredText, {signInAction, dismissAction}, QStringLiteral("lock"));
}

void SessionPrompts::onBannerAction(const QString &action)
{
    NoticeController &notices = *m_registry.read(noticeControllerProvider);
    // Ignores actions from other banners, recognised by their text.
    if (notices.bannerText() != sessionExpiredText)
        return;
    notices.hideBanner();
    // Dismiss only hides the banner; it returns when the expired flag next turns true.
    if (action != signInAction)
        return;
    // A failure here is not shown: the session-expired flag decides whether the banner returns.
    startDetached(m_registry.read(authServiceProvider)->loginOidc(), QStringLiteral("Sign-in from the banner failed: "));
}

void SessionPrompts::showPlaybackNotice(const std::optional<QString> &text)
{
    if (text)
        m_registry.read(noticeControllerProvider)->replaceSnackBar(*text);
}

void SessionPrompts::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Returning to the foreground retries sign-in; tryAutoLogin's own checks decide whether
    // anything runs.
    if (state == Qt::ApplicationActive)
        tryAutoLogin();
}

} // namespace halcyra
