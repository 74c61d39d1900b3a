#pragma once

#include "platform/desktop_notifications.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

namespace halcyra::host {

// Desktop notifications through org.freedesktop.Notifications on the session bus. Each one
// replaces the one shown before (its replaces_id). Calls are never blocking: while one is
// on its way, only the newest notification waits behind it, so a burst of titles ends
// with the last one shown, in place of the first.
class FreedesktopNotifications : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void show(const DesktopNotification &notification) override;

    // The server's id of the notification shown last; 0 before the first one.
    uint shownId() const { return m_shownId; }

Q_SIGNALS:
    // The server answered a call (tests wait for this).
    void answered();

private:
    void send(const DesktopNotification &notification);

    QDBusConnection m_bus;
    uint m_shownId = 0;
    bool m_sending = false;
    std::optional<DesktopNotification> m_waiting;
};

} // namespace halcyra::host
