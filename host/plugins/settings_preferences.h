#pragma once

#include "platform/ports.h"

#include <QSettings>

namespace halcyra::host {

// Preferences in an INI file under the XDG config folder.
class SettingsPreferences final : public Preferences {
public:
    SettingsPreferences();
    explicit SettingsPreferences(const QString &filePath);

    QVariant value(const QString &key, const QVariant &fallback) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    bool contains(const QString &key) const override;

private:
    mutable QSettings m_settings;
};

} // namespace halcyra::host
