/*
 * Stores the user record as compact JSON in the platform's secure store and the theme choice in
 * its plain preferences. Loading the user also starts a best-effort removal of the cards entry
 * without waiting for it. The sync server host always comes from the address given at
 * construction.
 */
#include "storage_service.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "core/logging.h"
#include "platform/platform.h"

#include <QJsonDocument>

namespace halcyra {

const QString StorageService::userKey = QStringLiteral("marlowen-user");
const QString StorageService::cardsKey = QStringLiteral("marlowen-cards");
const QString StorageService::themeModeKey = QStringLiteral("themeMode");
const QString StorageService::syncServerHostKey = QStringLiteral("syncServerHost");

namespace {
// The deletion of a key nothing writes any more: its failure does not matter.
QCoro::Task<> removeQuietly(SecureStore &store, QString key)
{
    try {
        co_await store.remove(key);
    } catch (...) {
        // The failure is only logged at debug level and never reaches the caller.
        qCDebug(lcApp).noquote() << QStringLiteral("Could not remove ") + key + QStringLiteral(": ")
                + errorText(std::current_exception());
    }
}
} // namespace

StorageService::StorageService(Platform &platform, QString serviceUrl)
    : m_platform(platform)
    , m_serviceUrl(std::move(serviceUrl))
{
}

QCoro::Task<> StorageService::saveUser(UserState user)
{
    co_await m_platform.secureStore().write(userKey, QString::fromUtf8(QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact)));
}

QCoro::Task<UserState> StorageService::loadUser()
{
    // Started without waiting: the task runs to its first suspension now and finishes on its own.
    SecureStore &store = m_platform.secureStore();
    removeQuietly(store, cardsKey);
    const std::optional<QString> stored = co_await store.read(userKey);
    // No entry is not an error: a first start gets the default UserState.
    if (!stored)
        co_return UserState{};
    // A stored text that is not a JSON object, or that UserState::fromJson refuses, throws to the
    // caller.
    co_return UserState::fromJson(json::parseObject(stored->toUtf8()));
}

QCoro::Task<SettingsState> StorageService::loadSettings()
{
    const QString mode = m_platform.preferences().value(themeModeKey).toString();
    // The host comes from the constructor's address, not from the preferences, so a stored host is
    // not used here.
    co_return SettingsState{.syncServerHost = m_serviceUrl, .themeMode = themeModeFromName(mode)};
}

QCoro::Task<> StorageService::saveSettings(SettingsState settings)
{
    // The host written is the constructor's address; settings.syncServerHost is not used.
    m_platform.preferences().setValue(syncServerHostKey, m_serviceUrl);
    m_platform.preferences().setValue(themeModeKey, themeModeName(settings.themeMode));
    // co_return makes this a coroutine so it can return a Task; the writes above happen before it.
    co_return;
}

} // namespace halcyra
