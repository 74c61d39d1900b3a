/*
 * Mirrors the engine's player state into a small View and emits changed only when that View
 * differs from the last one. refresh runs once when a registry is set and again from the sources'
 * watch callback, and seek forwards to the engine.
 */
#include "scrub_bar_source.h"

#include "scrub_rules.h"

#include "core/registry.h"
#include "providers/audio_provider.h"

namespace halcyra {

ScrubBarSource::ScrubBarSource(QObject *parent)
    : QObject(parent)
{
    setRegistry(Registry::instance());
}

void ScrubBarSource::setRegistry(Registry *registry)
{
    // Unwatching the old sources first keeps a replaced registry from still calling refresh on
    // this object.
    m_sources.unwatch(this);
    m_sources = PlaybackSources::from(registry);
    m_sources.watch(this, [this] { refresh(); });
    refresh();
}

QVariant ScrubBarSource::durationMs() const
{
    return m_view.durationMs ? QVariant(*m_view.durationMs) : QVariant();
}

void ScrubBarSource::refresh()
{
    // Without valid sources the View keeps its defaults: position 0, no duration, paused, speed 1.
    View next;
    if (m_sources.isValid()) {
        const PlayerState &state = m_sources.engine->state();
        next.positionMs = scrubPositionMs(state.position);
        if (state.duration)
            next.durationMs = state.duration->count();
        next.playing = state.status == PlayStatus::playing;
        next.speed = state.speed;
    }
    if (next == m_view)
        return;
    m_view = next;
    Q_EMIT changed();
}

void ScrubBarSource::seek(qint64 positionMs)
{
    if (m_sources.isValid() && positionMs >= 0)
        m_sources.engine->seek(std::chrono::milliseconds(positionMs));
}

} // namespace halcyra
