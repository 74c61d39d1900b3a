/*
 * Serializes the settings to JSON, writing the theme mode by its name.
 */
#include "settings.h"

namespace halcyra {

QJsonObject SettingsState::toJson() const
{
    return {{QStringLiteral("syncServerHost"), syncServerHost}, {QStringLiteral("themeMode"), themeModeName(themeMode)}};
}

} // namespace halcyra
