// The listener's place in an episode goes to the service, so that any of their devices
// starts it there: every 15 s while it is loaded, on pause, on stop and at its end.
#include "audio_provider.h"

#include "core/errors.h"
#include "core/start_detached.h"
#include "episode_position.h"
#include "podcast_api_provider.h"
#include "services/podcast_api.h"

#include <QPointer>

namespace halcyra {

QCoro::Task<> AudioNotifier::saveEpisodePosition(bool completed)
{
    if (m_disposed || !state().episode)
        co_return;
    const std::optional<QString> session = accessToken();
    if (!session)
        co_return;
    // Everything is taken now: the state may change while the request is under way.
    const QString episodeId = state().episode->episodeId;
    const EpisodePositionUpdate update{
        .positionSeconds = state().position ? wholeSeconds(*state().position) : 0,
        .durationSeconds = state().duration ? std::optional(wholeSeconds(*state().duration)) : std::nullopt,
        .completed = completed,
        .clientUpdatedAt = Scheduler::current().now().toUTC(),
    };
    std::shared_ptr<PodcastApi> api = m_registry.read(podcastApiProvider);
    try {
        auto saving = api->putPosition(episodeId, session, update);
        co_await std::move(saving);
    } catch (...) {
        // Never the listener's concern: the next save carries the place again.
        qCDebug(lcPlayback).noquote() << QStringLiteral("Episode position not saved: ") + errorText(std::current_exception());
    }
}

void AudioNotifier::startEpisodeSave()
{
    m_episodeSave = Scheduler::current().periodic(episodeSaveInterval, [this] {
        startDetached(saveEpisodePosition(), QStringLiteral("Episode position not saved: "), lcPlayback());
    });
}

void AudioNotifier::stopEpisodeSave()
{
    m_episodeSave.cancel();
}

void AudioNotifier::onOnDemandEnded(bool completed)
{
    PlayerState::Changes changes{.status = PlayStatus::paused};
    // At its end the episode is at its end, whatever the last position event said: the
    // scrub bar, the sleep timer and the saved place all see it there.
    if (completed && state().duration)
        changes.position = state().duration;
    publish(state().copyWith(changes));
    if (state().episode) {
        if (completed)
            startDetached(saveEpisodePosition(true), QStringLiteral("Episode position not saved: "), lcPlayback());
        stopEpisodeSave();
    }
    // Nothing plays here any more: the other devices are told, and the heartbeat stops.
    reportPaused();
}

} // namespace halcyra
