/*
 * Backs the player bar in QML. It follows the engine and the output selection through
 * PlaybackSources and rebuilds a PlayerView from their states on each change. It signals
 * viewChanged only when that view differs. The buttons forward to the engine as detached tasks
 * whose failures are logged. Window keys are classified by windowKeyAction and acted on here.
 */
#include "player_controller.h"

#include "app/navigation_requests.h"
#include "core/registry.h"
#include "core/start_detached.h"
#include "providers/audio_provider.h"
#include "providers/sonos_provider.h"

namespace halcyra {

// QML reads artwork as an int of the Artwork enum, so its values must match ArtworkKind one for
// one; this check fails the build if they drift apart.
static_assert(int(ArtworkKind::stationFavicon) == PlayerController::StationFavicon
              && int(ArtworkKind::episodeImage) == PlayerController::EpisodeImage
              && int(ArtworkKind::recordingNote) == PlayerController::RecordingNote);

PlayerController::PlayerController(QObject *parent)
    : QObject(parent)
{
    setRegistry(Registry::instance());
}

void PlayerController::setRegistry(Registry *registry)
{
    m_sources.unwatch(this);
    m_registry = registry;
    m_sources = PlaybackSources::from(registry);
    m_sources.watch(this, [this] { refresh(); });
    refresh();
}

void PlayerController::refresh()
{
    // Invalid sources give a default view, in which hasItem is false.
    PlayerView next = m_sources.isValid() ? playerView(m_sources.engine->state(), m_sources.output->state()) : PlayerView{};
    if (next == m_view)
        return;
    m_view = std::move(next);
    Q_EMIT viewChanged();
}

void PlayerController::togglePlayPause()
{
    // Without a loaded item there is nothing to pause or resume.
    if (!m_sources.isValid() || !hasItem())
        return;
    AudioNotifier &engine = *m_sources.engine;
    if (playPausePauses(engine.statusValue()))
        startDetached(engine.pause(), QStringLiteral("Pause failed: "), lcPlayback());
    else
        startDetached(engine.resume(), QStringLiteral("Resume failed: "), lcPlayback());
}

void PlayerController::stop()
{
    if (m_sources.isValid())
        startDetached(m_sources.engine->stop(), QStringLiteral("Stop failed: "), lcPlayback());
}

void PlayerController::setVolume(double volume)
{
    if (m_sources.isValid())
        startDetached(m_sources.engine->setVolume(volume), QStringLiteral("Volume change failed: "), lcPlayback());
}

void PlayerController::toggleMute()
{
    if (m_sources.isValid())
        startDetached(m_sources.engine->setVolume(muteToggledVolume(m_sources.engine->state().volume)),
                      QStringLiteral("Volume change failed: "), lcPlayback());
}

bool PlayerController::openFullScreen()
{
    // m_registry is a QPointer, so a destroyed registry reads as null here and the call answers
    // false.
    if (!m_registry || m_view.fullScreenRoute.isEmpty())
        return false;
    return m_registry->read(navigationRequestsProvider)->open(m_view.fullScreenRoute);
}

int PlayerController::handleWindowKey(int key, int modifiers, bool fullScreenShown)
{
    // Only TogglePlayback acts here; CloseFullScreen is left to the caller, which owns the
    // full-screen player.
    switch (windowKeyAction(key, Qt::KeyboardModifiers(modifiers), hasItem(), fullScreenShown)) {
    case WindowKeyAction::togglePlayback:
        togglePlayPause();
        return TogglePlayback;
    case WindowKeyAction::closeFullScreen:
        return CloseFullScreen;
    case WindowKeyAction::none:
        break;
    }
    return NoKeyAction;
}

} // namespace halcyra
