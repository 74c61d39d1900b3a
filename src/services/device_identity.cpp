/*
 * Gives this computer a lasting id and a display name. load() reads the id from the preferences,
 * or makes and stores a new one. The provider runs it once with the local host name and keeps only
 * the identity it returns.
 */
#include "device_identity.h"

#include "platform/platform.h"

#include <QHostInfo>
#include <QUuid>

namespace halcyra {

DeviceIdentityService::DeviceIdentityService(Preferences &preferences, QString hostName)
    : m_preferences(preferences)
    , m_hostName(std::move(hostName))
{
}

QString DeviceIdentityService::deviceNameFor(const QString &hostName)
{
    const QString name = hostName.trimmed();
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

DeviceIdentity DeviceIdentityService::load()
{
    const QString key = QString::fromLatin1(idKey);
    const QVariant stored = m_preferences.value(key);
    // Only a stored text counts; a value of any other type, or a blank one, leads to a new id
    // below.
    QString id = stored.typeId() == QMetaType::QString ? stored.toString().trimmed() : QString();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_preferences.setValue(key, id);
    }
    return {.deviceId = id, .deviceName = deviceNameFor(m_hostName)};
}

const Provider<DeviceIdentity> deviceIdentityProvider{
    .name = QStringLiteral("deviceIdentity"),
    .create = [](Ref &ref) {
        DeviceIdentityService service(ref.platform().preferences(), QHostInfo::localHostName());
        return std::make_shared<DeviceIdentity>(service.load());
    },
};

} // namespace halcyra
