#pragma once

#include <QString>
#include <QUrl>

namespace halcyra {

// One message in the desktop's notification area (org.freedesktop.Notifications on Linux).
struct DesktopNotification {
    QString summary;
    QString body;
    QUrl icon; // a local file, or empty
    bool operator==(const DesktopNotification &) const = default;
};

// The desktop's notification area. The app shows at most one notification at a time: each
// new one takes the place of the one shown before, so a radio's titles do not pile up.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;
    virtual void show(const DesktopNotification &notification) = 0;
};

} // namespace halcyra
