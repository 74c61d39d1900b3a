/*
 * Keeps the desktop media session in step with the playback engine and turns session commands into
 * engine or window calls. Each engine state change, and each favicon that becomes ready for the
 * held icon, runs republish. republish asks MediaSessionRules for the new state, publishes it only
 * when it differs, and reports a position jump separately. The bridge is the session's command
 * handler from construction until destruction. Transport commands are started without being
 * awaited.
 */
#include "media_session_bridge.h"

#include "media_session_rules.h"

#include "core/logging.h"
#include "core/registry.h"
#include "core/start_detached.h"
#include "main/command_line.h"
#include "providers/audio_provider.h"
#include "widgets/station/favicon_cache.h"

#include <QCoreApplication>

namespace halcyra {

using Transport = MediaSessionRules::Transport;

MediaSessionBridge::MediaSessionBridge(Registry &registry, MediaSession &session, QWindow *window)
    : m_registry(registry)
    , m_session(session)
    , m_window(window)
    , m_engine(registry.read(audioPlayerProvider))
    , m_art(registry.read(faviconCacheProvider))
{
    connect(m_engine.get(), &AudioNotifier::stateChanged, this, &MediaSessionBridge::republish);
    connect(&m_art.cache(), &FaviconCache::ready, this, &MediaSessionBridge::onFaviconReady);
    m_session.attach(this);
    // Publishes the current state at once, so the controls need not wait for the engine's next
    // change.
    republish();
}

MediaSessionBridge::~MediaSessionBridge()
{
    m_session.attach(nullptr);
}

void MediaSessionBridge::republish()
{
    const PlayerState &player = m_engine->state();
    // An episode or no item passes an empty favicon address; the rules keep art only when it is a
    // local file.
    const QUrl art = m_art.localFileFor(player.station ? player.station->favicon : QString());
    MediaSessionState next = MediaSessionRules::sessionState(player, m_engine->canSkip(), art);
    if (next == m_published)
        return;
    // Checked against the previous state before it is replaced, since isJump needs both positions.
    const bool jumped = MediaSessionRules::isJump(m_published, next);
    m_published = std::move(next);
    m_session.publish(m_published);
    if (jumped)
        m_session.positionJumped(m_published.position);
}

void MediaSessionBridge::onFaviconReady(const QUrl &address)
{
    // Icons fetched for other addresses are ignored; only the one currently held changes the art.
    if (address == m_art.address())
        republish();
}

void MediaSessionBridge::play()
{
    // Only a paused or stopped item is resumed; playing, loading or no item does nothing.
    if (MediaSessionRules::forPlay(m_engine->state()) == Transport::resume)
        startDetached(m_engine->resume(), QStringLiteral("Resume failed: "), lcPlayback());
}

void MediaSessionBridge::pause()
{
    if (MediaSessionRules::forPause(m_engine->state()) == Transport::pause)
        startDetached(m_engine->pause(), QStringLiteral("Pause failed: "), lcPlayback());
}

void MediaSessionBridge::playPause()
{
    switch (MediaSessionRules::forPlayPause(m_engine->state())) {
    case Transport::pause:
        startDetached(m_engine->pause(), QStringLiteral("Pause failed: "), lcPlayback());
        break;
    case Transport::resume:
        startDetached(m_engine->resume(), QStringLiteral("Resume failed: "), lcPlayback());
        break;
    case Transport::none:
        break;
    }
}

void MediaSessionBridge::stop()
{
    startDetached(m_engine->stop(), QStringLiteral("Stop failed: "), lcPlayback());
}

void MediaSessionBridge::next()
{
    startDetached(m_engine->skipToNext(), QStringLiteral("Skip failed: "), lcPlayback());
}

void MediaSessionBridge::previous()
{
    startDetached(m_engine->skipToPrevious(), QStringLiteral("Skip failed: "), lcPlayback());
}

void MediaSessionBridge::setVolume(double volume)
{
    startDetached(m_engine->setVolume(volume), QStringLiteral("Volume change failed: "), lcPlayback());
}

void MediaSessionBridge::seekTo(std::chrono::milliseconds position)
{
    // Seeking is possible only when the rules allow it, and the target is clamped to the known
    // duration: 90000 ms asked on a 60000 ms episode lands at 60000 ms.
    if (const auto target = MediaSessionRules::seekTarget(m_engine->state(), position))
        m_engine->seek(*target);
}

void MediaSessionBridge::openAddress(const QUrl &address)
{
    // The same checks as the command line's, since it is one.
    const CommandLine handed = CommandLine::parse({QString(), QStringLiteral("--play"), address.toString()});
    if (!handed.playUrl) {
        qCWarning(lcApp).noquote() << QStringLiteral("Not played: ") + handed.error;
        return;
    }
    playAddress(m_registry, *handed.playUrl);
}

void MediaSessionBridge::raise()
{
    // Held by QPointer, so once the window is destroyed the request is ignored.
    if (!m_window)
        return;
    qCInfo(lcApp) << "Brought to the front by another start or the desktop";
    m_window->show();
    // Clears only the minimized flag, so a maximized window comes back maximized.
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->requestActivate();
}

void MediaSessionBridge::quit()
{
    QCoreApplication::quit();
}

} // namespace halcyra
