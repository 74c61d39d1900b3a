#pragma once

#include "core/registry.h"
#include "models/station.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace halcyra {

class Preferences;

// The listener's choices about how the app behaves on the desktop, kept in the preferences.
// Each is off until the listener turns it on.
class DesktopSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool titleNotifications READ titleNotifications WRITE setTitleNotifications NOTIFY changed)
    Q_PROPERTY(bool resumeLastStation READ resumeLastStation WRITE setResumeLastStation NOTIFY changed)
    Q_PROPERTY(bool keepPlayingInTray READ keepPlayingInTray WRITE setKeepPlayingInTray NOTIFY changed)
public:
    static inline const QString titleNotificationsKey = QStringLiteral("desktop/titleNotifications");
    static inline const QString resumeLastStationKey = QStringLiteral("desktop/resumeLastStation");
    static inline const QString keepPlayingInTrayKey = QStringLiteral("desktop/keepPlayingInTray");
    static inline const QString lastStationKey = QStringLiteral("desktop/lastStation");

    explicit DesktopSettings(Preferences &preferences, QObject *parent = nullptr);
    // The registry's instance, for QML; the registry keeps ownership.
    static DesktopSettings *create(QQmlEngine *, QJSEngine *);

    bool titleNotifications() const { return flag(titleNotificationsKey); }
    void setTitleNotifications(bool on) { setFlag(titleNotificationsKey, on); }
    bool resumeLastStation() const { return flag(resumeLastStationKey); }
    void setResumeLastStation(bool on) { setFlag(resumeLastStationKey, on); }
    bool keepPlayingInTray() const { return flag(keepPlayingInTrayKey); }
    void setKeepPlayingInTray(bool on) { setFlag(keepPlayingInTrayKey, on); }

    // The station played last; none when none was kept or what was kept is unreadable.
    std::optional<RadioStation> lastStation() const;
    void setLastStation(const RadioStation &station);

Q_SIGNALS:
    void changed();

private:
    bool flag(const QString &key) const;
    void setFlag(const QString &key, bool on);

    Preferences &m_preferences;
};

extern const Provider<DesktopSettings> desktopSettingsProvider;

} // namespace halcyra
