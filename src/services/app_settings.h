#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace halcyra {

// Fixed settings chosen when the app is built; the environment may override them for local
// use and tests (HALCYRA_SERVICE_URL, HALCYRA_IDP_URL, HALCYRA_CLIENT_ID, HALCYRA_CRASH_URL).
// The app reads them through appSettingsProvider, which tests override.
struct AppSettings {
    QString serviceUrl;
    QString identityProviderUrl;
    QString clientId;
    QString crashReportUrl;

    // Values are trimmed and lose trailing "/" (paths are joined with a leading "/").
    static AppSettings fromBuildAndEnvironment(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    bool operator==(const AppSettings &) const = default;
};

} // namespace halcyra
