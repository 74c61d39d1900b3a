/*
 * Backs the on-demand transport row in QML. Previous and next go to the engine as detached tasks
 * whose failures are logged. The 30 s skips seek at once to a target from onDemandSkipTarget.
 * canSkip follows the engine through the PlaybackSources watch callback.
 */
#include "on_demand_transport.h"

#include "on_demand_rules.h"

#include "core/registry.h"
#include "core/start_detached.h"
#include "providers/audio_provider.h"

namespace halcyra {

OnDemandTransport::OnDemandTransport(QObject *parent)
    : QObject(parent)
{
    setRegistry(Registry::instance());
}

void OnDemandTransport::setRegistry(Registry *registry)
{
    // Drops the connections to the old sources before watching the new ones, so a second
    // setRegistry call does not run refresh twice per change.
    m_sources.unwatch(this);
    m_sources = PlaybackSources::from(registry);
    m_sources.watch(this, [this] { refresh(); });
    refresh();
}

int OnDemandTransport::skipSeconds()
{
    return int(onDemandSkipStep.count());
}

void OnDemandTransport::refresh()
{
    const bool canSkip = m_sources.isValid() && m_sources.engine->canSkip();
    // Emits changed only when canSkip flips, so the engine's other state changes stay quiet.
    if (canSkip == m_canSkip)
        return;
    m_canSkip = canSkip;
    Q_EMIT changed();
}

void OnDemandTransport::previous()
{
    if (m_sources.isValid())
        startDetached(m_sources.engine->skipToPrevious(), QStringLiteral("Skipping back failed: "), lcPlayback());
}

void OnDemandTransport::next()
{
    if (m_sources.isValid())
        startDetached(m_sources.engine->skipToNext(), QStringLiteral("Skipping on failed: "), lcPlayback());
}

void OnDemandTransport::skipBack()
{
    skip(false);
}

void OnDemandTransport::skipForward()
{
    skip(true);
}

void OnDemandTransport::skip(bool forward)
{
    if (!m_sources.isValid())
        return;
    const PlayerState &state = m_sources.engine->state();
    m_sources.engine->seek(onDemandSkipTarget(state.position, state.duration, forward));
}

} // namespace halcyra
