// A change of output (this computer or a speaker) while something plays: the previous
// output stops and the same station or episode starts again on the new one.
#include "audio_provider.h"

#include "core/start_detached.h"
#include "quor/src/core/quor.h"
#include "renderer_cast.h"

#include <QPointer>

namespace halcyra {

void AudioNotifier::onTargetChanged(const OutputTarget &previous)
{
    if (m_disposed || (!state().station && !state().episode) || state().status == PlayStatus::stopped)
        return;
    // The play on the previous output ends before anything is sent: a cast still on its
    // way to the previous speaker does not start it, and its mirror, titles and relay stop.
    endPlay();
    // The previous output is not waited for: the new one should start at once.
    if (previous.isSpeaker())
        startDetached(previous.speaker->stop(), QStringLiteral("Stopping the previous speaker failed: "), lcPlayback());
    else if (previous.isRenderer())
        startDetached(stopRendererQuietly(previous.renderer), QStringLiteral("Stopping the previous renderer failed: "), lcPlayback());
    else
        stopLocalPlayer();
    const PlayStatus status = state().status;
    if ((status == PlayStatus::playing || status == PlayStatus::loading) && state().episode) {
        startDetached(moveEpisodeToNewOutput(*state().episode, state().show.value_or(Podcast{}), m_skip.episodes.items()),
                      QStringLiteral("Playing on the new output failed: "), lcPlayback());
        return;
    }
    if (status == PlayStatus::playing || status == PlayStatus::loading) {
        startDetached(play(*state().station, stationContext()), QStringLiteral("Playing on the new output failed: "), lcPlayback());
        return;
    }
    publish(state().copyWith({.status = PlayStatus::stopped}));
}

QCoro::Task<> AudioNotifier::moveEpisodeToNewOutput(PodcastEpisode episode, Podcast show, QList<PodcastEpisode> context)
{
    // The place reached goes to the service first: the start on the new output reads it there.
    QPointer<AudioNotifier> self(this);
    const PlayToken token = currentPlay();
    co_await saveEpisodePosition();
    if (!self || !isCurrent(token))
        co_return;
    co_await playEpisode(std::move(episode), std::move(show), std::move(context));
}

} // namespace halcyra
