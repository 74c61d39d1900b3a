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
    , m_favicons(registry.read(faviconCacheProvider))
    , m_seen(m_engine->state())
{
    connect(m_engine.get(), &AudioNotifier::stateChanged, this, &TitleNotifier::onEngineChanged);
}

TitleNotifier::~TitleNotifier()
{
    if (!m_faviconAddress.isEmpty())
        m_favicons->release(m_faviconAddress);
}

void TitleNotifier::onEngineChanged()
{
    const PlayerState &now = m_engine->state();
    const QUrl icon = iconFor(now.station ? now.station->favicon : QString());
    const auto notification = TitleNotificationRules::forChange(
            m_seen, now, {.enabled = m_settings->titleNotifications(), .windowFocused = m_window && m_window->isActive(), .icon = icon});
    m_seen = now;
    if (notification)
        m_notifications.show(*notification);
}

QUrl TitleNotifier::iconFor(const QString &faviconAddress)
{
    const QUrl address(faviconAddress, QUrl::StrictMode);
    const bool usable = address.isValid() && (address.scheme() == u"http" || address.scheme() == u"https");
    if (!usable) {
        if (!m_faviconAddress.isEmpty())
            m_favicons->release(std::exchange(m_faviconAddress, QUrl()));
        return {};
    }
    if (address != m_faviconAddress) {
        if (!m_faviconAddress.isEmpty())
            m_favicons->release(m_faviconAddress);
        m_faviconAddress = address;
        // Fetched while the station plays, so it is there by the next title.
        m_favicons->request(address);
    }
    return m_favicons->localUrl(address);
}

} // namespace halcyra
