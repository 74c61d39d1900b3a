// Starting an episode: a fresh state at the saved speed, the place the listener left it,
// the downloaded file when there is one, then this computer's player or the speaker.
#include "audio_provider.h"

#include "core/errors.h"
#include "core/logging.h"
#include "download_providers.h"
#include "episode_position.h"
#include "marlowen/providers/providers.h"
#include "quor/src/core/quor.h"
#include "podcast_api_provider.h"
#include "services/podcast_api.h"
#include "sonos_cast.h"

#include <QPointer>
#include <QScopeGuard>

namespace halcyra {

QCoro::Task<> AudioNotifier::playEpisode(PodcastEpisode episode, Podcast show, QList<PodcastEpisode> context)
{
    if (m_disposed)
        co_return;
    setEpisodeContext(std::move(context), episode, show);
    m_localPauseTime.reset();
    // What played before ends here: its titles, mirror, relay and pending retry.
    endPlay();
    stopEpisodeSave();
    const PlayToken token = currentPlay();
    PlayerState next;
    next.episode = episode;
    next.show = show;
    next.status = PlayStatus::loading;
    next.volume = state().volume;
    next.speed = m_savedSpeed;
    publish(std::move(next));

    QPointer<AudioNotifier> self(this);
    const std::chrono::seconds start = co_await episodeStartPosition(episode.episodeId);
    if (!self || !isCurrent(token))
        co_return;
    try {
        if (auto target = renderer())
            co_await playEpisodeOnRenderer(std::move(target), episode, start, token);
        else if (quor::Quor *target = speaker())
            co_await playEpisodeOnSpeaker(target, episode, start, token);
        else
            co_await playEpisodeLocally(episodeAddress(episode), start, token);
        if (!self || !isCurrent(token))
            co_return;
        startEpisodeSave();
        reportPlayStarted();
    } catch (...) {
        // A superseded start fails quietly: its outcome belongs to nobody.
        if (!self || !isCurrent(token))
            co_return;
        qCDebug(lcPlayback).noquote() << redactSecrets(QStringLiteral("Episode failed to start: ") + episode.title
                                                       + QStringLiteral(": ") + errorText(std::current_exception()));
        endPlay();
        stopEpisodeSave();
        if (!outputIsSpeaker())
            stopLocalPlayer();
        PlayerState stopped;
        stopped.volume = state().volume;
        publish(std::move(stopped));
    }
}

std::optional<QString> AudioNotifier::accessToken() const
{
    return m_registry.read(storeProvider)->state().accessToken;
}

QCoro::Task<std::chrono::seconds> AudioNotifier::episodeStartPosition(QString episodeId)
{
    const std::optional<QString> session = accessToken();
    if (!session)
        co_return std::chrono::seconds{0};
    // Read at the moment of use: the client is renewed with the account's token.
    std::shared_ptr<PodcastApi> api = m_registry.read(podcastApiProvider);
    try {
        const QJsonObject answer = co_await api->getPosition(episodeId, *session);
        co_return episodeStartFrom(answer);
    } catch (...) {
        // Not knowing the place is no reason not to play: from the beginning, then.
        qCDebug(lcPlayback).noquote() << QStringLiteral("Episode position not read: ") + errorText(std::current_exception());
    }
    co_return std::chrono::seconds{0};
}

QUrl AudioNotifier::episodeAddress(const PodcastEpisode &episode) const
{
    // A download on this computer plays without the network (and without the service).
    if (const std::optional<QString> file = m_registry.read(downloadsProvider)->playableFile(episode.episodeId))
        return QUrl::fromLocalFile(*file);
    return QUrl(episode.audioUrl, QUrl::StrictMode);
}

QCoro::Task<> AudioNotifier::playEpisodeLocally(QUrl address, std::chrono::seconds start, PlayToken token)
{
    QPointer<AudioNotifier> self(this);
    // Until the open ends, its outcome is the play's to handle, including the idle the player
    // reports when it fails.
    m_localOpenOf = token;
    const auto openEnded = qScopeGuard([self, token] {
        if (self && self->m_localOpenOf == token)
            self->m_localOpenOf.reset();
    });
    m_player->setVolume(state().volume);
    m_player->setSpeed(m_savedSpeed);
    auto opening = m_player->open(address, {.live = false,
                                            .timeLimit = std::nullopt,
                                            .startAt = start > std::chrono::seconds{0}
                                                           ? std::optional<std::chrono::milliseconds>(start)
                                                           : std::nullopt,
                                            .liveStartIndex = std::nullopt,
                                            .refillBeforeResume = std::nullopt});
    // Wanted from the start, so audio flows as soon as the open has decoded some.
    if (isCurrent(token))
        m_player->play();
    co_await std::move(opening);
}

QCoro::Task<> AudioNotifier::playEpisodeOnSpeaker(quor::Quor *target, PodcastEpisode episode, std::chrono::seconds start,
                                                  PlayToken token)
{
    QPointer<AudioNotifier> self(this);
    // The speaker fetches the episode by itself: the web address, never a file of this computer.
    co_await target->setTransportUri(episode.audioUrl, false, episode.title);
    if (!self || !isCurrent(token))
        co_return;
    co_await target->play();
    if (!self || !isCurrent(token))
        co_return;
    co_await target->setVolume(speakerVolume(state().volume));
    if (!self || !isCurrent(token))
        co_return;
    if (start > std::chrono::seconds{0}) {
        try {
            co_await target->seek(formatHms(start));
        } catch (...) {
            // From the beginning, then: still better than not playing.
            qCDebug(lcPlayback).noquote() << QStringLiteral("Speaker seek failed: ") + errorText(std::current_exception());
        }
        if (!self || !isCurrent(token))
            co_return;
    }
    publish(state().copyWith({.status = PlayStatus::playing}));
    startSonosPolling();
}

} // namespace halcyra
