/*
 * Installs plug-ins one after another and catches each failure, so a broken plug-in neither stops
 * the rest nor escapes to the caller. The failed names come back in the order given.
 */
#include "plugin_registration.h"

#include "core/errors.h"
#include "core/logging.h"

namespace halcyra {

QStringList registerPlugins(Platform &platform, const QList<PluginRegistration> &plugins)
{
    QStringList failed;
    for (const auto &plugin : plugins) {
        try {
            plugin.install(platform);
        } catch (...) {
            failed.append(plugin.name);
            qCWarning(lcApp).noquote() << QStringLiteral("Could not register the %1 plug-in: %2")
                                              .arg(plugin.name, errorText(std::current_exception()));
        }
    }
    return failed;
}

} // namespace halcyra
