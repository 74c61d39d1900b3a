/*
 * Defines the provider that builds the OIDC service from the app settings' identity provider URL
 * and client id, together with the platform's HTTP client and URL launcher.
 */
#include "oidc_service_provider.h"

#include "providers/app_settings_provider.h"
#include "platform/platform.h"

namespace halcyra {

const Provider<OidcService> oidcServiceProvider{
    .name = QStringLiteral("oidcServiceProvider"),
    .create = [](Ref &ref) {
        const AppSettings &settings = *ref.read(appSettingsProvider);
        return std::make_shared<OidcService>(
            OidcSettings{.identityProviderUrl = QUrl(settings.identityProviderUrl), .clientId = settings.clientId},
            ref.platform().http(), ref.platform().urlLauncher());
    },
};

} // namespace halcyra
