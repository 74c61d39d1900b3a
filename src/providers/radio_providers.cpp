/*
 * Provides the station side: one radio client on the service address, lists fetched whole (most
 * voted, most clicked, tags, countries), paged station lists keyed by tag, country, search text or
 * station identifier, and the station search text. The whole lists share one helper that binds a
 * client method. Search results and similar stations also carry the account's access token as it
 * was when their list was built.
 */
#include "radio_providers.h"

#include "account_token.h"
#include "marlowen/services/auth_service.h"
#include "platform/platform.h"
#include "app_settings_provider.h"

namespace halcyra {

namespace {

// Read rather than watched, in line with the radio client being built once.
std::shared_ptr<HttpClient> sharedHttp(Ref &ref)
{
    // The account's client: it sends the bearer token and renews it on a 401.
    return ref.read(authClientProvider);
}

// Binds a RadioApi member that takes no arguments; the notifier calls it on the captured client
// each time it loads. For example, listOf(ref, &RadioApi::tags) calls api->tags().
template<typename T>
std::shared_ptr<AsyncValueNotifier<QList<T>>> listOf(Ref &ref, QCoro::Task<QList<T>> (RadioApi::*call)() const)
{
    // Watched, so a rebuilt client rebuilds each list along with it.
    std::shared_ptr<RadioApi> api = ref.watch(radioApiProvider);
    return std::make_shared<AsyncValueNotifier<QList<T>>>([api, call] { return ((*api).*call)(); });
}

} // namespace

const Provider<RadioApi> radioApiProvider{
    .name = QStringLiteral("radioApi"),
    // Depends only on the address and the HTTP client, so it is built once.
    .create = [](Ref &ref) { return std::make_shared<RadioApi>(ref.read(appSettingsProvider)->serviceUrl, sharedHttp(ref)); },
};

const Provider<StationListNotifier> topVotedProvider{
    .name = QStringLiteral("topVoted"),
    .create = [](Ref &ref) { return listOf(ref, &RadioApi::topVoted); },
};

const Provider<StationListNotifier> topClickedProvider{
    .name = QStringLiteral("topClicked"),
    .create = [](Ref &ref) { return listOf(ref, &RadioApi::topClicked); },
};

const Provider<AsyncValueNotifier<QList<RadioTag>>> tagsProvider{
    .name = QStringLiteral("tags"),
    .create = [](Ref &ref) { return listOf(ref, &RadioApi::tags); },
};

const Provider<AsyncValueNotifier<QList<RadioCountry>>> countriesProvider{
    .name = QStringLiteral("countries"),
    .create = [](Ref &ref) { return listOf(ref, &RadioApi::countries); },
};

// Each page asks for stations with this tag, using the limit and offset the paged list passes in;
// pages hold 100 stations.
const Family<StationPages, QString> stationsByTagProvider{
    .name = QStringLiteral("stationsByTag"),
    .create = [](Ref &ref, const QString &tag) {
        std::shared_ptr<RadioApi> api = ref.watch(radioApiProvider);
        return std::make_shared<StationPages>(
            [api, tag](int limit, int offset) { return api->stationsByTag(tag, limit, offset); },
            stationsByTagPageSize);
    },
};

// Same shape as the tag list, keyed by country name.
const Family<StationPages, QString> stationsByCountryProvider{
    .name = QStringLiteral("stationsByCountry"),
    .create = [](Ref &ref, const QString &country) {
        std::shared_ptr<RadioApi> api = ref.watch(radioApiProvider);
        return std::make_shared<StationPages>(
            [api, country](int limit, int offset) { return api->stationsByCountry(country, limit, offset); },
            stationsByCountryPageSize);
    },
};

const Family<StationPages, QString> searchResultsProvider{
    .name = QStringLiteral("searchResults"),
    .create = [](Ref &ref, const QString &text) {
        std::shared_ptr<RadioApi> api = ref.watch(radioApiProvider);
        // Read once: later pages of this list keep the token it began with.
        const RadioApi::Token token = currentAccessToken(ref);
        return std::make_shared<StationPages>(
            [api, token, text](int limit, int offset) { return api->searchStations(token, limit, offset, text); },
            searchResultsPageSize);
    },
};

const Family<StationPages, QString> similarStationsProvider{
    .name = QStringLiteral("similarStations"),
    .create = [](Ref &ref, const QString &stationuuid) {
        std::shared_ptr<RadioApi> api = ref.watch(radioApiProvider);
        // Read once, as for search results: every page of these similar stations uses the same
        // token, even after a sign-in.
        const RadioApi::Token token = currentAccessToken(ref);
        return std::make_shared<StationPages>(
            [api, token, stationuuid](int limit, int offset) {
                return api->similarStations(stationuuid, token, limit, offset);
            },
            similarStationsPageSize);
    },
};

// Kept separate from the podcast search text, so the two search fields never share a query.
const Provider<TextNotifier> searchQueryProvider{
    .name = QStringLiteral("searchQuery"),
    .create = [](Ref &) { return std::make_shared<TextNotifier>(QString()); },
};

} // namespace halcyra
