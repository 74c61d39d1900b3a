#pragma once

#include <functional>
#include <memory>

class QObject;

namespace halcyra {

class AudioNotifier;
class Registry;
class SonosNotifier;

// The playback engine and the output selection, as the player's views reach them: from the
// app's registry unless a test gives its own.
struct PlaybackSources {
    std::shared_ptr<AudioNotifier> engine;
    std::shared_ptr<SonosNotifier> output;

    static PlaybackSources from(Registry *registry);
    bool isValid() const { return engine && output; }
    // Calls onChange, in context, whenever the engine's or the selection's state changes.
    void watch(QObject *context, const std::function<void()> &onChange) const;
    // Ends every connection of context to the engine and the selection.
    void unwatch(QObject *context) const;
};

} // namespace halcyra
