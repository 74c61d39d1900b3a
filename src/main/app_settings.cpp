/*
 * Builds the app's settings from build-time defaults, each replaced by its environment variable
 * when that is set; an empty variable counts as unset.
 */
#include "app_settings.h"

#include <QtGlobal>

namespace halcyra {

namespace {
QString setting(const char *variable, const char *builtIn)
{
    const QString fromEnvironment = qEnvironmentVariable(variable);
    QString value = fromEnvironment.isEmpty() ? QString::fromUtf8(builtIn) : fromEnvironment;
    // Trailing slashes are removed so paths can be joined with one slash, for example "base//"
    // becomes "base".
    while (value.endsWith(u'/'))
        value.chop(1);
    return value;
}
} // namespace

AppSettings AppSettings::fromBuildAndEnvironment()
{
    return {
        .serviceUrl = setting("HALCYRA_SERVICE_URL", HALCYRA_DEFAULT_SERVICE_URL),
        .identityProviderUrl = setting("HALCYRA_IDP_URL", HALCYRA_DEFAULT_IDP_URL),
        .clientId = setting("HALCYRA_CLIENT_ID", HALCYRA_DEFAULT_CLIENT_ID),
        .crashReportUrl = setting("HALCYRA_CRASH_URL", HALCYRA_DEFAULT_CRASH_URL),
    };
}

} // namespace halcyra
