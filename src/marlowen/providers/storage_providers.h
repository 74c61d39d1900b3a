#pragma once

#include "core/registry.h"
#include "marlowen/services/session_credentials.h"
#include "marlowen/services/storage_service.h"

namespace halcyra {

// Both on the platform's keychain (and preferences); created once, on first use.
extern const Provider<SessionCredentialsService> sessionCredentialsProvider;
extern const Provider<StorageService> storageServiceProvider;

} // namespace halcyra
