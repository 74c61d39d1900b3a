#pragma once

#include "theme/theme_mode.h"

#include <QJsonObject>
#include <QString>

namespace halcyra {

// The account's appearance settings. syncServerHost is always the service's base address:
// it is a build setting, never read back from the preferences.
struct SettingsState {
    QString syncServerHost;
    ThemeMode themeMode = ThemeMode::System;

    bool operator==(const SettingsState &) const = default;

    QJsonObject toJson() const;
    // The same service address with another mode.
    SettingsState copyWith(ThemeMode mode) const { return {.syncServerHost = syncServerHost, .themeMode = mode}; }
};

} // namespace halcyra
