#pragma once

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
class FaviconCache;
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
    // The local file of the station's icon, asked of the cache once per station.
    QUrl iconFor(const QString &faviconAddress);

    DesktopNotifications &m_notifications;
    QPointer<QWindow> m_window;
    std::shared_ptr<AudioNotifier> m_engine;
    std::shared_ptr<DesktopSettings> m_settings;
    std::shared_ptr<FaviconCache> m_favicons;
    QUrl m_faviconAddress; // the icon asked for, released when the station changes
    PlayerState m_seen;
};

} // namespace halcyra
