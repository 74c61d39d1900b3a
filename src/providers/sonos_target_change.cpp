// A change of output (this computer or a speaker) while something plays: the previous
// output stops and the same station starts again on the new one.
#include "audio_provider.h"

#include "core/start_detached.h"
#include "quor/src/core/quor.h"

namespace halcyra {

void AudioNotifier::onTargetChanged(const OutputTarget &previous)
{
    if (m_disposed || !state().station || state().status == PlayStatus::stopped)
        return;
    // The previous output is not waited for: the new one should start at once.
    if (previous.isSpeaker())
        startDetached(previous.speaker->stop(), QStringLiteral("Stopping the previous speaker failed: "), lcPlayback());
    else if (m_player)
        m_player->stop();
    // What the previous speaker was given says nothing about the new output.
    m_transportMarker.reset();
    const PlayStatus status = state().status;
    if (status == PlayStatus::playing || status == PlayStatus::loading) {
        startDetached(play(*state().station, m_stationContext), QStringLiteral("Playing on the new output failed: "), lcPlayback());
        return;
    }
    ++m_generation;
    stopMirrorTitles();
    publish(state().copyWith({.status = PlayStatus::stopped}));
}

bool AudioNotifier::stationTitlesWanted() const
{
    // Nothing here decodes the station itself while its mirror or a speaker plays it.
    return m_hlsPlaylistUrl.has_value() || outputIsSpeaker();
}

} // namespace halcyra
