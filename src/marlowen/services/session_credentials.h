#pragma once

#include <QString>

#include <qcorotask.h>

#include <optional>

namespace halcyra {

class Platform;
class SecureStore;

// The refresh token in the keychain, and the removal of every credential at sign-out.
class SessionCredentialsService {
public:
    static const QString refreshTokenKey;       // {"refreshToken", "storedAt"}
    static const QString authInProgressKey;     // delete-only
    static const QString passphraseKey;         // delete-only
    static const QString deviceKeyKey;          // delete-only
    static const QString deviceWrappedMasterKey; // delete-only

    // The platform's keychain is looked up at each operation: a platform without one fails
    // the operation, not the creation of everything that holds this service.
    explicit SessionCredentialsService(Platform &platform) : m_platform(platform) { }

    QCoro::Task<> storeRefreshToken(QString token);
    // None when nothing is stored. An entry that is not {"refreshToken": text, ...} is a
    // FormatError whose message never contains the entry itself.
    QCoro::Task<std::optional<QString>> loadRefreshToken();
    QCoro::Task<> setAuthInProgress();
    QCoro::Task<> clearRefreshToken();
    QCoro::Task<> clearPassphrase();
    QCoro::Task<> clearDeviceKey();
    QCoro::Task<> clearDeviceWrappedMaster();
    // Each removal finishes before the next starts.
    QCoro::Task<> clearAll();

private:
    SecureStore &store();
    Platform &m_platform;
};

} // namespace halcyra
