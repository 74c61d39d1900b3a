/*
 * Provides the handoff candidate, an offer based on the service's now-playing record, as a
 * notifier built around a loader function. Without a non-empty token, or while audio is playing
 * here, the loader returns nothing and sends no request. Otherwise it asks the watched API client
 * with the token and this device's id.
 */
#include "handoff_provider.h"

#include "audio_provider.h"
#include "marlowen/providers/providers.h"
#include "podcast_api_provider.h"
#include "services/device_identity.h"
#include "services/podcast_api.h"

namespace halcyra {

namespace {
QCoro::Task<std::optional<HandoffCandidate>> loadCandidate(std::shared_ptr<PodcastApi> api, QString token, QString thisDeviceId)
{
    QCoro::Task<QJsonObject> reading = api->getNowPlaying(token);
    const QJsonObject record = co_await std::move(reading);
    // The record is judged against this device's id and the current time, and that check yields
    // either a candidate or nothing.
    co_return handoff::candidateFrom(record, thisDeviceId, Scheduler::current().now());
}

QCoro::Task<std::optional<HandoffCandidate>> noCandidate()
{
    co_return std::nullopt;
}
} // namespace

const Provider<HandoffCandidateNotifier> handoffCandidateProvider{
    .name = QStringLiteral("handoffCandidate"),
    .create = [](Ref &ref) {
        const std::optional<QString> token = ref.watch(storeProvider, &MarlowenState::accessToken);
        // Read, not watched, so the playing status is checked only when the notifier is built.
        const bool playingHere = ref.read(audioPlayerProvider)->state().status == PlayStatus::playing;
        if (!token || token->isEmpty() || playingHere)
            return std::make_shared<HandoffCandidateNotifier>([] { return noCandidate(); });
        const QString deviceId = ref.read(deviceIdentityProvider)->deviceId;
        // Watched: a client rebuilt for a new token is the one asked.
        std::shared_ptr<PodcastApi> api = ref.watch(podcastApiProvider);
        // The token is copied into the loader, so every call uses the token from build time.
        return std::make_shared<HandoffCandidateNotifier>(
                [api, token = *token, deviceId] { return loadCandidate(api, token, deviceId); });
    },
    .autoDispose = true,
};

} // namespace halcyra
