/*
 * Builds the podcast client on the service address and the account's HTTP client, with the
 * account's current access token as its bearer token.
 */
#include "podcast_api_provider.h"

#include "app_settings_provider.h"

#include "marlowen/providers/providers.h"
#include "marlowen/services/auth_service.h"

namespace halcyra {

const Provider<PodcastApi> podcastApiProvider{
    .name = QStringLiteral("podcastApi"),
    .create = [](Ref &ref) {
        const std::optional<QString> token = ref.watch(storeProvider, &MarlowenState::accessToken);
        auto api = std::make_shared<PodcastApi>(ref.read(appSettingsProvider)->serviceUrl, ref.watch(authClientProvider),
                                                PodcastApi::requestTimeLimit);
        // Set once here, so the token stays fixed for this client; a changed token makes a new
        // client instead.
        api->setBearerToken(token);
        return api;
    },
};

} // namespace halcyra
