/*
 * Keeps start-up hooks in a process-wide list and runs them in the order added, the first time
 * runStartupHooksOnce is called. A hook added after that call never runs.
 */
#include "startup_hooks.h"

#include "core/errors.h"
#include "core/logging.h"

#include <QList>

namespace halcyra {

namespace {
// A function-local static, so the list exists before any static initializer in another file calls
// addStartupHook.
QList<StartupHook> &hooks()
{
    static QList<StartupHook> list;
    return list;
}
bool g_ran = false;
} // namespace

void addStartupHook(StartupHook hook)
{
    hooks().append(std::move(hook));
}

void runStartupHooksOnce(Registry &registry)
{
    if (g_ran)
        return;
    g_ran = true;
    for (const auto &hook : std::as_const(hooks())) {
        try {
            hook.run(registry);
        } catch (...) {
            qCWarning(lcApp).noquote() << hook.name + QStringLiteral(" failed to start: ")
                    + errorText(std::current_exception());
        }
    }
}

} // namespace halcyra
