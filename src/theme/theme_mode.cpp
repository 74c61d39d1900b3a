#include "theme_mode.h"

#include "platform/platform.h"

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

const Provider<ThemeModeNotifier> themeModeProvider{
    .name = QStringLiteral("themeModeProvider"),
    .create = [](Ref &ref) {
        const QString stored = ref.platform().preferences().value(QStringLiteral("themeMode")).toString();
        return std::make_shared<ThemeModeNotifier>(ThemeModeState{.mode = themeModeFromName(stored)});
    },
};

} // namespace halcyra
