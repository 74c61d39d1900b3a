#pragma once

#include "core/registry.h"

#include <QString>

namespace halcyra {

class Preferences;

// This computer as the listener's devices know it: a random id kept in the preferences
// under "device_id" from its first use on, and the machine's host name ("Linux" without one).
struct DeviceIdentity {
    QString deviceId;
    QString deviceName;
    bool operator==(const DeviceIdentity &) const = default;
};

class DeviceIdentityService {
public:
    static constexpr const char *idKey = "device_id";

    DeviceIdentityService(Preferences &preferences, QString hostName);
    // Reads the stored id, or makes (a version 4 UUID) and stores one; a stored value that is
    // not a text, or blank, is replaced.
    DeviceIdentity load();
    static QString deviceNameFor(const QString &hostName);

private:
    Preferences &m_preferences;
    QString m_hostName;
};

// Loaded once per run, on first use.
extern const Provider<DeviceIdentity> deviceIdentityProvider;

} // namespace halcyra
