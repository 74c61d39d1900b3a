#pragma once

#include "core/notifier.h"
#include "core/registry.h"

#include <QString>

#include <memory>

namespace halcyra {

enum class ThemeMode { System, Light, Dark };

// Exactly "light" or "dark"; anything else (absent, empty, "Dark") is System.
ThemeMode themeModeFromName(const QString &name);
QString themeModeName(ThemeMode mode);

struct ThemeModeState {
    ThemeMode mode = ThemeMode::System;
    bool operator==(const ThemeModeState &) const = default;
};

class MarlowenNotifier;

// The appearance the frame applies: the account's theme mode, followed as it changes (the
// entry is rebuilt whenever the account's mode changes). The account state is the one
// source; setMode goes through it, so the choice is also stored.
class ThemeModeNotifier : public Notifier<ThemeModeState> {
public:
    ThemeModeNotifier(ThemeModeState state, std::weak_ptr<MarlowenNotifier> account);
    void setMode(ThemeMode mode);

private:
    std::weak_ptr<MarlowenNotifier> m_account;
};

extern const Provider<ThemeModeNotifier> themeModeProvider;

} // namespace halcyra
