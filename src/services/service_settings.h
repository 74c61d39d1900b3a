#pragma once

#include <QString>

namespace halcyra {

// The service's base address: HALCYRA_SERVICE_URL from the environment when set, else the
// address chosen when the app was built. Never ends in "/".
QString serviceBaseAddress();

} // namespace halcyra
