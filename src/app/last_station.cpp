/*
 * Writes each newly playing station to the desktop settings as the engine reports state changes,
 * and on request plays the kept station at start. The connection made in the constructor records
 * stations from then on. resumeAtStart is a separate call made once after construction.
 */
#include "last_station.h"

#include "core/logging.h"
#include "core/start_detached.h"
#include "providers/audio_provider.h"
#include "services/desktop_settings.h"

namespace halcyra {

LastStation::LastStation(std::shared_ptr<AudioNotifier> engine, std::shared_ptr<DesktopSettings> settings)
    : m_engine(std::move(engine))
    , m_settings(std::move(settings))
{
    connect(m_engine.get(), &AudioNotifier::stateChanged, this, &LastStation::onEngineChanged);
}

void LastStation::onEngineChanged()
{
    const PlayerState &state = m_engine->state();
    // Only a station that did play: one that failed to open is not worth starting with.
    if (state.status != PlayStatus::playing || !state.station || state.station->stationuuid == m_kept)
        return;
    // Kept before writing, so later state changes for the same station, such as a new stream
    // title, write nothing.
    m_kept = state.station->stationuuid;
    m_settings->setLastStation(*state.station);
}

void LastStation::resumeAtStart()
{
    if (!m_settings->resumeLastStation())
        return;
    const PlayerState &state = m_engine->state();
    if (state.station || state.status != PlayStatus::stopped)
        return;
    const auto station = m_settings->lastStation();
    if (!station)
        return;
    qCInfo(lcApp).noquote() << QStringLiteral("Resuming the last station: ") + station->name;
    // The play request is not awaited here; a failure is reported with this prefix under the
    // playback category.
    startDetached(m_engine->play(*station), QStringLiteral("Resuming the last station failed: "), lcPlayback());
}

} // namespace halcyra
