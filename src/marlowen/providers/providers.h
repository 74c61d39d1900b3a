#pragma once

#include "marlowen_state.h"

#include "core/notifier.h"
#include "core/registry.h"

#include <qcorotask.h>

#include <memory>

namespace halcyra {

class StorageService;

// The one holder of the account. Saves it starts are not awaited: the last write wins.
class MarlowenNotifier : public Notifier<MarlowenState> {
public:
    explicit MarlowenNotifier(std::shared_ptr<StorageService> storage, MarlowenState initial = {});

    // Loads the stored user (an unreadable one counts as none) and settings; tokens stay out.
    QCoro::Task<> hydrate();
    void setUser(const UserState &user);
    void clearUser();
    // A refresh token or expiry given as none keeps the previous one.
    void setOidcTokens(const QString &accessToken, const std::optional<QDateTime> &expiry,
                       const std::optional<QString> &refreshToken);
    void clearOidcTokens();
    void setSignedOut();
    void setThemeMode(ThemeMode mode);

private:
    std::shared_ptr<StorageService> m_storage;
};

extern const Provider<MarlowenNotifier> storeProvider;

} // namespace halcyra
