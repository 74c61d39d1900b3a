/*
 * Looks up the engine and the output selection in a registry, and connects a context object to
 * their stateChanged signals or disconnects it.
 */
#include "playback_sources.h"

#include "core/registry.h"
#include "providers/audio_provider.h"
#include "providers/sonos_provider.h"

namespace halcyra {

PlaybackSources PlaybackSources::from(Registry *registry)
{
    // A null registry gives empty sources, which isValid rejects.
    if (!registry)
        return {};
    return {.engine = registry->read(audioPlayerProvider), .output = registry->read(sonosProvider)};
}

void PlaybackSources::watch(QObject *context, const std::function<void()> &onChange) const
{
    if (engine)
        QObject::connect(engine.get(), &NotifierBase::stateChanged, context, onChange);
    if (output)
        QObject::connect(output.get(), &NotifierBase::stateChanged, context, onChange);
}

void PlaybackSources::unwatch(QObject *context) const
{
    // A null signal and a null slot drop every connection from the notifier to context, not only
    // stateChanged.
    if (engine)
        QObject::disconnect(engine.get(), nullptr, context, nullptr);
    if (output)
        QObject::disconnect(output.get(), nullptr, context, nullptr);
}

} // namespace halcyra
