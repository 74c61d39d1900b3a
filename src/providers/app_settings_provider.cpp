/*
 * Registers the fixed app settings, built by the entry's create call from the build and the
 * environment.
 */
#include "app_settings_provider.h"

namespace halcyra {

const Provider<AppSettings> appSettingsProvider{
    .name = QStringLiteral("appSettings"),
    .create = [](Ref &) { return std::make_shared<AppSettings>(AppSettings::fromBuildAndEnvironment()); },
};

} // namespace halcyra
