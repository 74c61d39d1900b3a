/*
 * Connects a TrayIcon to the audio engine and the main window. Engine changes republish a
 * TrayState derived from the player state, and the tray's menu calls back into the TrayCommands
 * overrides. A window event filter turns a close into a hide while the keep-in-tray setting is on
 * and a tray is available. The destructor detaches and hides the icon, so the tray stops calling
 * into this object.
 */
#include "tray_bridge.h"

#include "core/logging.h"
#include "core/registry.h"
#include "core/start_detached.h"
#include "providers/audio_provider.h"
#include "services/desktop_settings.h"

#include <QCoreApplication>
#include <QEvent>

namespace halcyra {

TrayBridge::TrayBridge(Registry &registry, TrayIcon &tray, QWindow *window)
    : m_tray(tray)
    , m_window(window)
    , m_engine(registry.read(audioPlayerProvider))
    , m_settings(registry.read(desktopSettingsProvider))
{
    connect(m_engine.get(), &AudioNotifier::stateChanged, this, &TrayBridge::republish);
    // The window may be null, in which case no close is intercepted and showWindow does nothing.
    if (m_window)
        m_window->installEventFilter(this);
    m_tray.attach(this);
    // Publishes and applies the setting once, since the signals only report later changes.
    republish();
    connect(m_settings.get(), &DesktopSettings::changed, this, &TrayBridge::followSetting);
    followSetting();
}

void TrayBridge::followSetting()
{
    m_tray.setVisible(m_settings->keepPlayingInTray());
}

TrayBridge::~TrayBridge()
{
    m_tray.attach(nullptr);
    m_tray.setVisible(false);
}

TrayState TrayBridge::trayState(const PlayerState &player)
{
    // Without a station, only the default tooltip title is set, and every other field keeps its
    // default.
    if (!player.station)
        return {.tooltipTitle = QStringLiteral("Halcyra Radio")};
    const QString title = player.streamTitle.value_or(QString()).trimmed();
    const bool playing = player.status == PlayStatus::playing || player.status == PlayStatus::loading;
    // Example: title "  Song " on "Station A" gives tooltip title "Song" and text "Station A";
    // with no title, the title is "Station A" and the text is empty. Loading counts as playing, so
    // pause is offered while buffering.
    return {.tooltipTitle = title.isEmpty() ? player.station->name : title,
            .tooltipText = title.isEmpty() ? QString() : player.station->name,
            .playing = playing,
            .canPlayPause = true,
            .canStop = player.status != PlayStatus::stopped};
}

void TrayBridge::republish()
{
    m_tray.publish(trayState(m_engine->state()));
}

void TrayBridge::playPause()
{
    const PlayStatus status = m_engine->state().status;
    // With no station, there is nothing to pause or resume.
    if (!m_engine->state().station)
        return;
    if (status == PlayStatus::playing || status == PlayStatus::loading)
        startDetached(m_engine->pause(), QStringLiteral("Pause failed: "), lcPlayback());
    else
        startDetached(m_engine->resume(), QStringLiteral("Resume failed: "), lcPlayback());
}

void TrayBridge::stop()
{
    startDetached(m_engine->stop(), QStringLiteral("Stop failed: "), lcPlayback());
}

void TrayBridge::showWindow()
{
    if (!m_window)
        return;
    m_window->show();
    // show() alone does not restore a minimized window; only the minimized bit is cleared, so
    // other states such as maximized remain.
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->requestActivate();
}

void TrayBridge::quit()
{
    QCoreApplication::quit();
}

bool TrayBridge::eventFilter(QObject *watched, QEvent *event)
{
    // Intercepts only while a tray can hold the icon; otherwise the hidden window would be out of
    // reach, so the close goes ahead.
    if (watched == m_window && event->type() == QEvent::Close && m_settings->keepPlayingInTray() && m_tray.isAvailable()) {
        qCInfo(lcApp) << "Window closed to the tray; playback goes on";
        // Ignoring the event keeps the window from closing, and returning true stops further
        // handling.
        event->ignore();
        m_window->hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halcyra
