/*
 * Registers the account-backed star access, built from the account store and the user's own
 * stations, under the name userStationsAccess.
 */
#include "user_stations_access.h"

#include "marlowen/providers/providers.h"
#include "providers/my_stations_access.h"
#include "providers/my_stations_provider.h"

namespace halcyra {

const Provider<UserStationsAccess> userStationsAccessProvider{
    .name = QStringLiteral("userStationsAccess"),
    .create = [](Ref &ref) -> std::shared_ptr<UserStationsAccess> {
        return std::make_shared<AccountUserStations>(ref.read(storeProvider), ref.read(myStationsProvider));
    },
};

} // namespace halcyra
