/*
 * Stores preferences through QSettings in INI format, either at the default per-user location for
 * the given organization and application names or at an explicit file path.
 */
#include "settings_preferences.h"

namespace halcyra::host {

SettingsPreferences::SettingsPreferences()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Halcyra"), QStringLiteral("Halcyra Radio"))
{
}

SettingsPreferences::SettingsPreferences(const QString &filePath)
    : m_settings(filePath, QSettings::IniFormat)
{
}

QVariant SettingsPreferences::value(const QString &key, const QVariant &fallback) const
{
    return m_settings.value(key, fallback);
}

void SettingsPreferences::setValue(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    // Each write is synced at once, so the file holds the change before the call returns.
    m_settings.sync();
}

void SettingsPreferences::remove(const QString &key)
{
    m_settings.remove(key);
    m_settings.sync();
}

bool SettingsPreferences::contains(const QString &key) const
{
    return m_settings.contains(key);
}

} // namespace halcyra::host
