#pragma once

#include <QString>

#include <functional>

namespace halcyra {

class Registry;

// The one-time start-up work of the bootstrap (hydrating the account, first load of the
// recordings library ...). Each subsystem adds its hook; none is awaited.
struct StartupHook {
    QString name;
    std::function<void(Registry &)> run;
};

void addStartupHook(StartupHook hook);

// Runs every hook in the order added, once per process; later calls do nothing.
// A hook that throws is logged and the others still run.
void runStartupHooksOnce(Registry &registry);

} // namespace halcyra
