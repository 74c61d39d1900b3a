/*
 * Maps theme modes to and from their stored names and defines the registry entry that carries the
 * account's mode. The entry watches only the account's themeMode field, so the registry rebuilds
 * it when that field changes.
 */
#include "theme_mode.h"

#include "marlowen/providers/providers.h"

namespace halcyra {

ThemeMode themeModeFromName(const QString &name)
{
    if (name == QLatin1String("light"))
        return ThemeMode::Light;
    if (name == QLatin1String("dark"))
        return ThemeMode::Dark;
    return ThemeMode::System;
}

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light: return QStringLiteral("light");
    case ThemeMode::Dark: return QStringLiteral("dark");
    case ThemeMode::System: break;
    }
    return QStringLiteral("system");
}

ThemeModeNotifier::ThemeModeNotifier(ThemeModeState state, std::weak_ptr<MarlowenNotifier> account)
    : Notifier(state)
    , m_account(std::move(account))
{
}

void ThemeModeNotifier::setMode(ThemeMode mode)
{
    // With the account alive, the change goes through it and returns as a rebuilt entry; without
    // one it is only published here.
    if (const auto account = m_account.lock())
        account->setThemeMode(mode);
    else
        publish({.mode = mode});
}

const Provider<ThemeModeNotifier> themeModeProvider{
    .name = QStringLiteral("themeModeProvider"),
    .create = [](Ref &ref) {
        const ThemeMode mode = ref.watch(storeProvider, [](const MarlowenState &account) { return account.settings.themeMode; });
        return std::make_shared<ThemeModeNotifier>(ThemeModeState{.mode = mode}, ref.read(storeProvider));
    },
};

} // namespace halcyra
