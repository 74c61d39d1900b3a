#pragma once

#include "core/registry.h"

#include <QString>

#include <optional>

namespace halcyra {

// The signed-in account's access token, read once by the lists that send it.
std::optional<QString> currentAccessToken(Ref &ref);

} // namespace halcyra
