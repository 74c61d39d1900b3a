#include "user_stations_access.h"

namespace halcyra {

const Provider<UserStationsAccess> userStationsAccessProvider{
    .name = QStringLiteral("userStationsAccess"),
    .create = [](Ref &) -> std::shared_ptr<UserStationsAccess> { return std::make_shared<SignedOutUserStations>(); },
};

} // namespace halcyra
