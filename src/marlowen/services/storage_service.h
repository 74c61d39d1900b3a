#pragma once

#include "marlowen/models/settings.h"
#include "marlowen/models/user_state.h"

#include <QString>

#include <qcorotask.h>

namespace halcyra {

class Platform;

// The user record in the keychain and the appearance in the plain preferences.
class StorageService {
public:
    static const QString userKey;          // "marlowen-user"
    static const QString cardsKey;         // delete-only, removed at every loadUser
    static const QString themeModeKey;     // preference
    static const QString syncServerHostKey; // preference, written and never read

    // The platform's stores are looked up at each operation.
    StorageService(Platform &platform, QString serviceUrl);

    QCoro::Task<> saveUser(UserState user);
    // Absent gives the empty user; an entry of the wrong shape is a FormatError.
    QCoro::Task<UserState> loadUser();
    QCoro::Task<SettingsState> loadSettings();
    QCoro::Task<> saveSettings(SettingsState settings);

private:
    Platform &m_platform;
    QString m_serviceUrl;
};

} // namespace halcyra
