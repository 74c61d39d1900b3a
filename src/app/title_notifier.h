#pragma once

#include "station_icon_hold.h"

#include "platform/desktop_notifications.h"
#include "providers/player_state.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace halcyra {

class AudioNotifier;
class DesktopSettings;
class Registry;

// Announces each new title on the desktop, with the station's icon, while the listener has
// turned it on and our window does not have the focus. What counts as new is
// TitleNotificationRules' call.
class TitleNotifier : public QObject {
    Q_OBJECT
public:
    TitleNotifier(Registry &registry, DesktopNotifications &notifications, QWindow *window);
    ~TitleNotifier() override;

private:
    void onEngineChanged();

    DesktopNotifications &m_notifications;
    QPointer<QWindow> m_window;
    std::shared_ptr<AudioNotifier> m_engine;
    std::shared_ptr<DesktopSettings> m_settings;
    StationIconHold m_icon;
    PlayerState m_seen;
};

} // namespace halcyra
