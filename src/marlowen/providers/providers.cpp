/*
 * Defines the account store and its operations: storeProvider builds MarlowenNotifier with the
 * service URL and the stored theme mode, a start-up hook hydrates it from storage, and each setter
 * publishes a new state made with copyWith. Setting the user or the theme also starts a save
 * through StorageService without awaiting it; token changes are only published, never saved here.
 */
#include "providers.h"

#include "storage_providers.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/start_detached.h"
#include "marlowen/services/storage_service.h"
#include "platform/platform.h"
#include "providers/app_settings_provider.h"
#include "main/startup_hooks.h"

#include <QPointer>

namespace halcyra {

const Provider<MarlowenNotifier> storeProvider{
    .name = QStringLiteral("storeProvider"),
    .create = [](Ref &ref) {
        MarlowenState initial;
        initial.settings.syncServerHost = ref.read(appSettingsProvider)->serviceUrl;
        // The stored mode from the first frame on (the preferences answer at once), so a dark
        // window does not flash light while the keychain is asked for the user.
        initial.settings.themeMode = themeModeFromName(
                ref.platform().preferences().value(StorageService::themeModeKey).toString());
        return std::make_shared<MarlowenNotifier>(ref.read(storageServiceProvider), std::move(initial));
    },
};

namespace {
// Hydration is start-up work of the bootstrap: started once, not awaited.
const bool hydrationHookAdded = [] {
    // Added during static initialization of this file, so the hook is in the list before the
    // bootstrap runs the hooks.
    addStartupHook({.name = QStringLiteral("hydrate the account"), .run = [](Registry &registry) {
                        startDetached(registry.read(storeProvider)->hydrate(), QStringLiteral("hydrate failed: "));
                    }});
    return true;
}();
} // namespace

MarlowenNotifier::MarlowenNotifier(std::shared_ptr<StorageService> storage, MarlowenState initial)
    : Notifier(std::move(initial))
    , m_storage(std::move(storage))
{
}

QCoro::Task<> MarlowenNotifier::hydrate()
{
    // The notifier may be destroyed while the loads are pending; the guard lets the coroutine end
    // without touching it.
    QPointer<MarlowenNotifier> self(this);
    // A local copy keeps the storage service alive across the awaits even if the notifier goes
    // away.
    const std::shared_ptr<StorageService> storage = m_storage;
    UserState user;
    try {
        // A failed user load leaves the empty record, meaning nobody; a failing loadSettings is
        // not caught, so hydrate ends with that error and hydrated stays false.
        user = co_await storage->loadUser();
    } catch (...) {
        qCDebug(lcApp).noquote() << QStringLiteral("hydrate: loadUser failed, using default (")
                + errorText(std::current_exception()) + u')';
    }
    const SettingsState settings = co_await storage->loadSettings();
    if (!self)
        co_return;
    publish(state().copyWith({.user = user, .settings = settings, .hydrated = true}));
}

void MarlowenNotifier::setUser(const UserState &user)
{
    publish(state().copyWith({.user = user}));
    startDetached(m_storage->saveUser(user), QStringLiteral("Failed to save user: "));
}

void MarlowenNotifier::clearUser()
{
    setUser(UserState{});
}

void MarlowenNotifier::setOidcTokens(const QString &accessToken, const std::optional<QDateTime> &expiry,
                                     const std::optional<QString> &refreshToken)
{
    // signedOut is reset because a successful sign-in or renewal lifts the block on automatic
    // sign-in.
    publish(state().copyWith(
            {.accessToken = accessToken, .refreshToken = refreshToken, .tokenExpiry = expiry, .signedOut = false}));
}

void MarlowenNotifier::clearOidcTokens()
{
    publish(state().copyWith({.clearAccessToken = true, .clearRefreshToken = true, .clearTokenExpiry = true}));
}

void MarlowenNotifier::setSignedOut()
{
    // Publishes only on a change, so listeners see no update for a repeated sign-out.
    if (!state().signedOut)
        publish(state().copyWith({.signedOut = true}));
}

void MarlowenNotifier::setThemeMode(ThemeMode mode)
{
    const SettingsState settings = state().settings.copyWith(mode);
    publish(state().copyWith({.settings = settings}));
    startDetached(m_storage->saveSettings(settings), QStringLiteral("Failed to save settings: "));
}

} // namespace halcyra
