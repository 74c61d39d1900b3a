#include "oidc_service_provider.h"

#include "main/app_settings.h"
#include "platform/platform.h"

namespace halcyra {

const Provider<OidcService> oidcServiceProvider{
    .name = QStringLiteral("oidcServiceProvider"),
    .create = [](Ref &ref) {
        const AppSettings settings = AppSettings::fromBuildAndEnvironment();
        return std::make_shared<OidcService>(
            OidcSettings{.identityProviderUrl = QUrl(settings.identityProviderUrl), .clientId = settings.clientId},
            ref.platform().http(), ref.platform().urlLauncher());
    },
};

} // namespace halcyra
