/*
 * Keeps the listener's desktop flags and the last played station in the preferences, behind a QML
 * singleton. The registry creates one instance from the platform's preferences, and create() hands
 * that same instance to QML. The three flags share flag() and setFlag(), which emit a single
 * changed signal. The last station is stored with toJson() and checked again when read back.
 */
#include "desktop_settings.h"

#include "core/errors.h"
#include "core/logging.h"
#include "platform/platform.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

namespace halcyra {

const Provider<DesktopSettings> desktopSettingsProvider{
    .name = QStringLiteral("desktopSettings"),
    .create = [](Ref &ref) { return std::make_shared<DesktopSettings>(ref.platform().preferences()); },
};

DesktopSettings::DesktopSettings(Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
}

DesktopSettings *DesktopSettings::create(QQmlEngine *, QJSEngine *)
{
    auto *settings = Registry::instance()->read(desktopSettingsProvider).get();
    // C++ ownership keeps the QML engine from deleting an object the registry still holds.
    QQmlEngine::setObjectOwnership(settings, QQmlEngine::CppOwnership);
    return settings;
}

bool DesktopSettings::flag(const QString &key) const
{
    return m_preferences.value(key, false).toBool();
}

void DesktopSettings::setFlag(const QString &key, bool on)
{
    // Writing the value that is already stored writes nothing and emits no signal.
    if (flag(key) == on)
        return;
    m_preferences.setValue(key, on);
    Q_EMIT changed();
}

std::optional<RadioStation> DesktopSettings::lastStation() const
{
    const QByteArray kept = m_preferences.value(lastStationKey).toByteArray();
    if (kept.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(kept, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcApp).noquote() << QStringLiteral("The last station kept is unreadable: ") + error.errorString();
        return std::nullopt;
    }
    try {
        RadioStation station = RadioStation::fromJson(document.object());
        // A station without an id or a playable address counts as none, as if nothing had been
        // kept.
        if (station.stationuuid.isEmpty() || station.playUrl().isEmpty())
            return std::nullopt;
        return station;
    } catch (const FormatError &failure) {
        qCWarning(lcApp).noquote() << QStringLiteral("The last station kept is unreadable: ") + failure.message();
        return std::nullopt;
    }
}

void DesktopSettings::setLastStation(const RadioStation &station)
{
    // No changed signal here: the last station is not one of the properties.
    m_preferences.setValue(lastStationKey, station.toJson());
}

} // namespace halcyra
