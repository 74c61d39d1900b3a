/*
 * Watches the audio engine's state and posts a desktop notification when TitleNotificationRules
 * accepts a change. It passes the rules the previous state kept in m_seen, the settings switch,
 * the window's focus and the station icon's cached file.
 */
#include "title_notifier.h"

#include "title_notification_rules.h"

#include "core/registry.h"
#include "providers/audio_provider.h"
#include "services/desktop_settings.h"
#include "widgets/station/favicon_cache.h"

namespace halcyra {

TitleNotifier::TitleNotifier(Registry &registry, DesktopNotifications &notifications, QWindow *window)
    : m_notifications(notifications)
    , m_window(window)
    , m_engine(registry.read(audioPlayerProvider))
    , m_settings(registry.read(desktopSettingsProvider))
    , m_icon(registry.read(faviconCacheProvider))
    , m_seen(m_engine->state())
{
    connect(m_engine.get(), &AudioNotifier::stateChanged, this, &TitleNotifier::onEngineChanged);
}

TitleNotifier::~TitleNotifier() = default;

void TitleNotifier::onEngineChanged()
{
    const PlayerState &now = m_engine->state();
    // Runs on every change, so the icon hold follows the current station even when no notification
    // results; with no station, the empty address releases the held icon.
    const QUrl icon = m_icon.localFileFor(now.station ? now.station->favicon : QString());
    const auto notification = TitleNotificationRules::forChange(
            m_seen, now, {.enabled = m_settings->titleNotifications(), .windowFocused = m_window && m_window->isActive(), .icon = icon});
    // Updated whatever the outcome, so a title suppressed while the window had focus is not
    // announced later as new.
    m_seen = now;
    if (notification)
        m_notifications.show(*notification);
}

} // namespace halcyra
