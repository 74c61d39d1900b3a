#pragma once

#include "core/registry.h"
#include "services/app_settings.h"

namespace halcyra {

// The app's fixed settings (service and identity-provider addresses, client id), read once
// from the build and the environment. Tests override this entry instead of the environment.
extern const Provider<AppSettings> appSettingsProvider;

} // namespace halcyra
