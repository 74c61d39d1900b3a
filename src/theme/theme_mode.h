#pragma once

#include "core/notifier.h"
#include "core/registry.h"

#include <QString>

namespace halcyra {

enum class ThemeMode { System, Light, Dark };

// Exactly "light" or "dark"; anything else (absent, empty, "Dark") is System.
ThemeMode themeModeFromName(const QString &name);
QString themeModeName(ThemeMode mode);

struct ThemeModeState {
    ThemeMode mode = ThemeMode::System;
    bool operator==(const ThemeModeState &) const = default;
};

// The appearance the frame applies. Until the account state follows the stored settings,
// it reads the "themeMode" preference once.
class ThemeModeNotifier : public Notifier<ThemeModeState> {
public:
    using Notifier::Notifier;
    void setMode(ThemeMode mode) { publish({.mode = mode}); }
};

extern const Provider<ThemeModeNotifier> themeModeProvider;

} // namespace halcyra
