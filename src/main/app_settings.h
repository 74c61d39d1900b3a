#pragma once

#include <QString>

namespace halcyra {

// Fixed settings chosen when the app is built; the environment may override them for local
// use and tests (HALCYRA_SERVICE_URL, HALCYRA_IDP_URL, HALCYRA_CLIENT_ID, HALCYRA_CRASH_URL).
struct AppSettings {
    QString serviceUrl;
    QString identityProviderUrl;
    QString clientId;
    QString crashReportUrl;

    static AppSettings fromBuildAndEnvironment();
};

} // namespace halcyra
