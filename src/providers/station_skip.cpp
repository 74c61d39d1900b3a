// Moving between the items of the list the current one was played from (stations, episodes
// or recordings), and within the live window.
#include "audio_provider.h"

#include <algorithm>

namespace halcyra {

void AudioNotifier::setStationContext(QList<RadioStation> list, const RadioStation &station)
{
    m_skip.clear();
    m_skip.stations = SkipList<RadioStation>::around(std::move(list), station, [](const RadioStation &a, const RadioStation &b) {
        return a.stationuuid == b.stationuuid;
    });
}

void AudioNotifier::setEpisodeContext(QList<PodcastEpisode> list, const PodcastEpisode &episode, const Podcast &show)
{
    m_skip.clear();
    m_skip.episodes = SkipList<PodcastEpisode>::around(std::move(list), episode, [](const PodcastEpisode &a, const PodcastEpisode &b) {
        return a.episodeId == b.episodeId;
    });
    if (m_skip.episodes.hasPosition())
        m_skip.show = show;
}

bool AudioNotifier::canSkip() const
{
    return m_skip.canSkip();
}

QCoro::Task<> AudioNotifier::skipToNext()
{
    return skipBy(1);
}

QCoro::Task<> AudioNotifier::skipToPrevious()
{
    return skipBy(-1);
}

QCoro::Task<> AudioNotifier::skipBy(int step)
{
    if (m_disposed)
        co_return;
    const SkipMove move = m_skip.move(step);
    // The play replaces the context it is given; copies keep it valid meanwhile.
    switch (move.kind) {
    case SkipMove::Kind::station: {
        QList<RadioStation> context = m_skip.stations.items();
        RadioStation station = context.at(move.position);
        co_await play(std::move(station), std::move(context));
        break;
    }
    case SkipMove::Kind::episode: {
        QList<PodcastEpisode> context = m_skip.episodes.items();
        PodcastEpisode episode = context.at(move.position);
        Podcast show = *m_skip.show;
        co_await playEpisode(std::move(episode), std::move(show), std::move(context));
        break;
    }
    case SkipMove::Kind::recording:
    case SkipMove::Kind::none:
        break;
    }
}

QCoro::Task<> AudioNotifier::dvrNudge(int deltaSeconds)
{
    if (m_disposed)
        co_return;
    // On a speaker the distance behind live is what moves (towards live: less behind).
    if (state().sonosDvrActive) {
        co_await sonosDvrSeek(state().sonosDvrBackSec - deltaSeconds);
        co_return;
    }
    if (outputIsSpeaker() || !state().liveDvrAvailable())
        co_return;
    const std::chrono::milliseconds position = state().position.value_or(std::chrono::milliseconds{0});
    const std::chrono::milliseconds target = std::clamp(position + std::chrono::seconds(deltaSeconds),
                                                        std::chrono::milliseconds{0}, *state().duration);
    seek(target);
}

} // namespace halcyra
