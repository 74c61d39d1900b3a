#pragma once

#include "main/plugin_registration.h"

namespace halcyra::host {

// The native plug-ins of the desktop host, in the order they are registered.
QList<PluginRegistration> nativePlugins();

} // namespace halcyra::host
