#pragma once

#include "core/registry.h"
#include "services/proxy_api.h"

namespace halcyra {

// The service's relay and mirror client; built once (every call is given its token).
extern const Provider<ProxyApi> proxyApiProvider;

} // namespace halcyra
