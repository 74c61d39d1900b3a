/*
 * Builds the feedback client from the service address and the watched auth client, rebuilt
 * whenever the user or access token changes.
 */
#include "feedback_provider.h"

#include "app_settings_provider.h"

#include "marlowen/providers/providers.h"
#include "marlowen/services/auth_service.h"

namespace halcyra {

const Provider<FeedbackApi> feedbackApiProvider{
    .name = QStringLiteral("feedbackApi"),
    .create = [](Ref &ref) {
        const auto account = ref.watch(storeProvider, [](const MarlowenState &state) {
            return std::make_pair(state.user, state.accessToken);
        });
        auto api = std::make_shared<FeedbackApi>(ref.read(appSettingsProvider)->serviceUrl, ref.watch(authClientProvider));
        // A missing or empty token leaves the client without a bearer token.
        if (account.second && !account.second->isEmpty())
            api->setBearerToken(account.second);
        return api;
    },
};

} // namespace halcyra
