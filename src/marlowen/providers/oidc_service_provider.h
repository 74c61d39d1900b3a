#pragma once

#include "core/registry.h"
#include "marlowen/services/oidc_service.h"

namespace halcyra {

// The one OidcService, configured from the build's identity provider settings (or
// HALCYRA_IDP_URL / HALCYRA_CLIENT_ID) and the platform's HTTP client and URL launcher.
extern const Provider<OidcService> oidcServiceProvider;

} // namespace halcyra
