/*
 * Defines the providers for the session credentials service, built on the platform alone, and for
 * the storage service, built on the platform and the service URL from the app settings.
 */
#include "storage_providers.h"

#include "platform/platform.h"
#include "providers/app_settings_provider.h"

namespace halcyra {

const Provider<SessionCredentialsService> sessionCredentialsProvider{
    .name = QStringLiteral("sessionCredentialsProvider"),
    .create = [](Ref &ref) { return std::make_shared<SessionCredentialsService>(ref.platform()); },
};

const Provider<StorageService> storageServiceProvider{
    .name = QStringLiteral("storageServiceProvider"),
    .create = [](Ref &ref) {
        return std::make_shared<StorageService>(ref.platform(), ref.read(appSettingsProvider)->serviceUrl);
    },
};

} // namespace halcyra
