/*
 * Builds the app's service addresses and client id from environment variables, each falling back
 * to a value fixed at build time.
 */
#include "app_settings.h"

namespace halcyra {

namespace {
// A variable that is unset or only blanks takes the built-in value; either value then loses every
// trailing "/", so "base/ " from the environment becomes "base".
QString setting(const QProcessEnvironment &environment, const QString &variable, const char *builtIn)
{
    QString value = environment.value(variable).trimmed();
    if (value.isEmpty())
        value = QString::fromUtf8(builtIn);
    while (value.endsWith(u'/'))
        value.chop(1);
    return value;
}
} // namespace

AppSettings AppSettings::fromBuildAndEnvironment(const QProcessEnvironment &environment)
{
    return {
        .serviceUrl = setting(environment, QStringLiteral("HALCYRA_SERVICE_URL"), HALCYRA_DEFAULT_SERVICE_URL),
        .identityProviderUrl = setting(environment, QStringLiteral("HALCYRA_IDP_URL"), HALCYRA_DEFAULT_IDP_URL),
        .clientId = setting(environment, QStringLiteral("HALCYRA_CLIENT_ID"), HALCYRA_DEFAULT_CLIENT_ID),
        .crashReportUrl = setting(environment, QStringLiteral("HALCYRA_CRASH_URL"), HALCYRA_DEFAULT_CRASH_URL),
    };
}

} // namespace halcyra
