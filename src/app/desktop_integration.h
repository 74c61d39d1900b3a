#pragma once

#include <QPointer>
#include <QWindow>

#include <memory>

namespace halcyra {

class LastStation;
class Platform;
class Registry;
class TitleNotifier;
class TrayBridge;

// The app's part in the desktop around its window: new titles in the notification area,
// the tray, the last station played again at start, the alarm. Made once the window exists, and
// ended before the registry.
class DesktopIntegration {
public:
    DesktopIntegration(Registry &registry, Platform &platform, QWindow *window);
    ~DesktopIntegration();
    DesktopIntegration(const DesktopIntegration &) = delete;
    DesktopIntegration &operator=(const DesktopIntegration &) = delete;

private:
    std::unique_ptr<TitleNotifier> m_titles;
    std::unique_ptr<LastStation> m_lastStation;
    std::unique_ptr<TrayBridge> m_tray;
};

} // namespace halcyra
