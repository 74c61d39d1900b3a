/*
 * Keeps the listener's subscribed shows as an AsyncValue, and reads the access token and API
 * client from the registry at each call. load() sends concurrent callers through one SingleFlight
 * run of loadNow(), which publishes loading and then either the data or the caught error. The
 * calls that change subscriptions send their request and then reload, if the notifier still
 * exists, so the state follows the service. A request that throws skips that reload and passes the
 * error to the caller.
 */
#include "subscriptions_notifier.h"

#include "podcast_api_provider.h"

#include "core/errors.h"
#include "marlowen/providers/providers.h"

#include <QPointer>

namespace halcyra {

namespace {
// Being [[noreturn]] lets addFeed and importOpml call it where no value could be returned.
[[noreturn]] void notSignedIn()
{
    throw AppError(QStringLiteral("not signed in"));
}
} // namespace

SubscriptionsNotifier::SubscriptionsNotifier(Registry &registry)
    : Notifier(SubscriptionsState::data({}))
    , m_registry(registry)
{
}

std::optional<QString> SubscriptionsNotifier::accessToken() const
{
    std::optional<QString> token = m_registry.read(storeProvider)->state().accessToken;
    // An empty stored token counts as signed out, so callers only need to check for nullopt.
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

std::shared_ptr<PodcastApi> SubscriptionsNotifier::api() const
{
    return m_registry.read(podcastApiProvider);
}

QCoro::Task<std::optional<QList<Podcast>>> SubscriptionsNotifier::load()
{
    // The flight starts at once, while this holder certainly exists.
    return m_load.run([this] { return loadNow(); });
}

QCoro::Task<std::optional<QList<Podcast>>> SubscriptionsNotifier::loadNow()
{
    const std::optional<QString> token = accessToken();
    if (!token) {
        publish(SubscriptionsState::data({}));
        co_return QList<Podcast>();
    }
    publish(SubscriptionsState::loading());
    // The notifier may be destroyed while the request is awaited. The QPointer guards the final
    // publish, and the shared_ptr copy of the client stays held for the whole await.
    QPointer<SubscriptionsNotifier> self(this);
    std::shared_ptr<PodcastApi> client = api();
    SubscriptionsState next;
    std::optional<QList<Podcast>> result;
    try {
        QList<Podcast> shows = co_await client->subscriptions(token);
        result = shows;
        next = SubscriptionsState::data(std::move(shows));
    } catch (...) {
        next = SubscriptionsState::error(std::current_exception());
    }
    if (self)
        self->publish(std::move(next));
    co_return result;
}

bool SubscriptionsNotifier::isSubscribed(const QString &showId) const
{
    if (const QList<Podcast> *shows = state().valueOrNull()) {
        for (const Podcast &show : *shows) {
            if (show.showId == showId)
                return true;
        }
    }
    return false;
}

QCoro::Task<> SubscriptionsNotifier::subscribe(QString showId)
{
    const std::optional<QString> token = accessToken();
    if (!token)
        co_return;
    QPointer<SubscriptionsNotifier> self(this);
    std::shared_ptr<PodcastApi> client = api();
    co_await client->subscribe(std::move(showId), token);
    // The reload goes through self, because this may be gone after the await.
    if (self)
        co_await self->load();
}

QCoro::Task<> SubscriptionsNotifier::unsubscribe(QString showId)
{
    const std::optional<QString> token = accessToken();
    if (!token)
        co_return;
    QPointer<SubscriptionsNotifier> self(this);
    std::shared_ptr<PodcastApi> client = api();
    co_await client->unsubscribe(std::move(showId), token);
    if (self)
        co_await self->load();
}

QCoro::Task<Podcast> SubscriptionsNotifier::addFeed(QString feedUrl, QString source)
{
    const std::optional<QString> token = accessToken();
    // Throwing before any await fails the returned task without sending a request.
    if (!token)
        notSignedIn();
    QPointer<SubscriptionsNotifier> self(this);
    std::shared_ptr<PodcastApi> client = api();
    Podcast added = co_await client->addFeed(std::move(feedUrl), token, std::move(source));
    if (self)
        co_await self->load();
    co_return added;
}

QCoro::Task<QJsonObject> SubscriptionsNotifier::importOpml(QString opml)
{
    const std::optional<QString> token = accessToken();
    if (!token)
        notSignedIn();
    QPointer<SubscriptionsNotifier> self(this);
    std::shared_ptr<PodcastApi> client = api();
    QJsonObject answer = co_await client->importOpml(std::move(opml), token);
    if (self)
        co_await self->load();
    co_return answer;
}

// Each instance gets the Ref's registry, so every token and client lookup goes through that
// registry.
const Provider<SubscriptionsNotifier> subscriptionsProvider{
    .name = QStringLiteral("subscriptions"),
    .create = [](Ref &ref) { return std::make_shared<SubscriptionsNotifier>(ref.registry()); },
};

} // namespace halcyra
