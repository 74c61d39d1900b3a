/*
 * Builds the app's desktop helpers once a window exists. The title notifier and the tray bridge
 * exist only when the platform offers notifications or a tray, while the last-station keeper and
 * the alarm clock are always set up.
 */
#include "desktop_integration.h"

#include "last_station.h"
#include "title_notifier.h"
#include "tray_bridge.h"

#include "core/registry.h"
#include "platform/platform.h"
#include "providers/alarm_clock.h"
#include "providers/audio_provider.h"
#include "services/desktop_settings.h"

namespace halcyra {

DesktopIntegration::DesktopIntegration(Registry &registry, Platform &platform, QWindow *window)
{
    if (DesktopNotifications *notifications = platform.desktopNotifications())
        m_titles = std::make_unique<TitleNotifier>(registry, *notifications, window);
    if (TrayIcon *tray = platform.trayIcon())
        m_tray = std::make_unique<TrayBridge>(registry, *tray, window);
    m_lastStation = std::make_unique<LastStation>(registry.read(audioPlayerProvider), registry.read(desktopSettingsProvider));
    // The keeper's constructor already listens to the engine, so a station resumed here is written
    // back once it plays.
    m_lastStation->resumeAtStart();
    // Set from the start, whether the window shows or not.
    registry.read(alarmClockProvider);
}

DesktopIntegration::~DesktopIntegration() = default;

} // namespace halcyra
