#pragma once

#include <QProcess>
#include <QString>

// A D-Bus session bus of the test's own: a configuration with no service folders, so nothing
// can be started on it by activation (no desktop keyring asking for a password, no player of
// the machine), listening in a folder the test owns. Its address becomes this process's
// DBUS_SESSION_BUS_ADDRESS, so it must be started before the process first uses the bus.
class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus() { stop(); }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Whether dbus-daemon is installed at all (tests skip without it).
    static bool available();
    // Empty on success, otherwise why it did not start.
    QString start(const QString &folder);
    void stop();
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
