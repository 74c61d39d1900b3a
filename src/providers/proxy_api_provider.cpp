#include "proxy_api_provider.h"

#include "app_settings_provider.h"
#include "marlowen/services/auth_service.h"

namespace halcyra {

const Provider<ProxyApi> proxyApiProvider{
    .name = QStringLiteral("proxyApi"),
    .create = [](Ref &ref) {
        // The account's client: it sends the current access token and renews it on a 401.
        return std::make_shared<ProxyApi>(ref.read(appSettingsProvider)->serviceUrl, ref.read(authClientProvider));
    },
};

} // namespace halcyra
