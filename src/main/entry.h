#pragma once

#include "plugin_registration.h"

namespace halcyra {

class Platform;

// The app's entry point, run by the host once its plug-ins are registered. Starts the crash
// reporter, which then runs the bootstrap: the registry, the start-up hooks and the window.
// Returns when the window is closed.
int runApplication(Platform &platform);

} // namespace halcyra
