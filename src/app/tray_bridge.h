#pragma once

#include "platform/tray_icon.h"
#include "providers/player_state.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>

namespace halcyra {

class AudioNotifier;
class DesktopSettings;
class Registry;

// Connects the tray icon to the engine and the window: the tooltip follows what plays, the
// menu reaches the engine. The icon shows while the listener wants the tray; closing the
// window then hides it there, if a tray took the icon (else the window would be out of
// reach). Otherwise closing quits.
class TrayBridge : public QObject, public TrayCommands {
    Q_OBJECT
public:
    TrayBridge(Registry &registry, TrayIcon &tray, QWindow *window);
    ~TrayBridge() override;

    static TrayState trayState(const PlayerState &player);

    void playPause() override;
    void stop() override;
    void showWindow() override;
    void quit() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void republish();
    void followSetting();

    TrayIcon &m_tray;
    QPointer<QWindow> m_window;
    std::shared_ptr<AudioNotifier> m_engine;
    std::shared_ptr<DesktopSettings> m_settings;
};

} // namespace halcyra
