#pragma once

#include "private_session_bus.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real Secret Service that nothing else can reach: a private D-Bus session bus with no
// service folders (so nothing can start a desktop keyring with a password dialog) and
// gnome-keyring-daemon unlocked with a throw-away password, under a temporary HOME that
// becomes this process's HOME and XDG folders.
class PrivateSecretService {
public:
    PrivateSecretService() = default;
    ~PrivateSecretService() { stop(); }
    PrivateSecretService(const PrivateSecretService &) = delete;
    PrivateSecretService &operator=(const PrivateSecretService &) = delete;

    // Empty on success, otherwise why it did not start.
    QString start();
    void stop();
    // Stops only the keyring (the bus stays): later calls fail like an unreachable keychain.
    bool stopKeyring();

    QString home() const { return m_home.path(); }
    // Files under HOME whose contents include text.
    QStringList filesContaining(const QByteArray &text) const;

private:
    QTemporaryDir m_home;
    PrivateSessionBus m_bus;
    QProcess m_keyring;
};
