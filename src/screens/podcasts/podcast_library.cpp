/*
 * Gives the podcast screens a narrow set of calls into the registry: sign-in, the subscriptions
 * and their operations, the search text and the catalogue lists. The two watcher classes follow a
 * provider whose instance can be rebuilt. On invalidation they refresh the watch, reconnect to the
 * new notifier's stateChanged and call onChange, so the screen's callback keeps firing across
 * rebuilds. Each connection is made in the caller's context and ends when that QObject is
 * destroyed.
 */
#include "podcast_library.h"

#include "core/registry.h"
#include "marlowen/providers/providers.h"
#include "providers/podcast_providers.h"
#include "providers/subscriptions_notifier.h"

Q_LOGGING_CATEGORY(lcPodcastScreens, "quor.podcasts.screens", QtInfoMsg)

namespace halcyra {

// Named subclasses of Watch, so the header can forward-declare the watch types it holds in
// unique_ptr.
class PodcastListWatch : public Watch<PodcastListNotifier> {
public:
    using Watch::Watch;
};

class EpisodeProgressMapWatch : public Watch<EpisodeProgressNotifier> {
public:
    using Watch::Watch;
};

bool isSignedIn(Registry &registry)
{
    // Reads the store's current state once; callers learn of changes only through watchLibrary.
    return registry.read(storeProvider)->state().isOidcAuthenticated();
}

std::optional<QList<Podcast>> loadedSubscriptions(Registry &registry)
{
    const auto &state = registry.read(subscriptionsProvider)->state();
    // Loading and failure both give nullopt, so callers cannot tell them apart here.
    if (!state.hasValue())
        return std::nullopt;
    return state.value();
}

void watchLibrary(Registry &registry, QObject *context, const std::function<void()> &onChange)
{
    // Two separate connections, both tied to context and removed only when it is destroyed, so
    // calling this twice for one context doubles every call.
    QObject::connect(registry.read(subscriptionsProvider).get(), &NotifierBase::stateChanged, context, onChange);
    QObject::connect(registry.read(storeProvider).get(), &NotifierBase::stateChanged, context, onChange);
}

QCoro::Task<> loadSubscriptions(Registry &registry)
{
    // The notifier is held in a local shared pointer so that it stays alive across the co_await.
    auto subscriptions = registry.read(subscriptionsProvider);
    co_await subscriptions->load();
}

QCoro::Task<Podcast> addSubscription(Registry &registry, QString feedUrl, QString source)
{
    auto subscriptions = registry.read(subscriptionsProvider);
    co_return co_await subscriptions->addFeed(std::move(feedUrl), std::move(source));
}

QCoro::Task<QJsonObject> importSubscriptions(Registry &registry, QString opml)
{
    auto subscriptions = registry.read(subscriptionsProvider);
    co_return co_await subscriptions->importOpml(std::move(opml));
}

bool isSubscribedTo(Registry &registry, const QString &showId)
{
    return registry.read(subscriptionsProvider)->isSubscribed(showId);
}

QCoro::Task<> setSubscribed(Registry &registry, QString showId, bool subscribed)
{
    auto subscriptions = registry.read(subscriptionsProvider);
    // Both directions go through the same notifier, and a failure propagates out of the task.
    if (subscribed)
        co_await subscriptions->subscribe(std::move(showId));
    else
        co_await subscriptions->unsubscribe(std::move(showId));
}

void setPodcastSearchText(Registry &registry, const QString &text)
{
    registry.read(podcastSearchProvider)->set(text);
}

void dropCatalogueLists(Registry &registry, const QStringList &searchTexts)
{
    for (const QString &text : searchTexts)
        registry.invalidate(podcastShowsProvider.keyFor(text));
}

PodcastDiscovery::PodcastDiscovery(Registry &registry, QObject *context, std::function<void()> onChange)
    : m_watch(std::make_unique<PodcastListWatch>(registry, podcastDiscoverProvider))
    , m_context(context)
    , m_onChange(std::move(onChange))
{
    // A new search text or account rebuilds discovery: move to the new instance.
    m_watch->setOnInvalidated([this] {
        // refresh comes first so that get() returns the rebuilt notifier; follow then connects to
        // it, and only then is the screen told, so its onChange reads the new state.
        m_watch->refresh();
        follow();
        m_onChange();
    });
    follow();
}

PodcastDiscovery::~PodcastDiscovery()
{
    // Disconnected here because m_context may outlive this object while the lambda captures this.
    QObject::disconnect(m_connection);
}

void PodcastDiscovery::follow()
{
    // Disconnecting first keeps exactly one connection, so the old notifier no longer calls
    // onChange after a rebuild.
    QObject::disconnect(m_connection);
    m_connection = QObject::connect(m_watch->get().get(), &NotifierBase::stateChanged, m_context, [this] { m_onChange(); });
}

QList<Podcast> PodcastDiscovery::shows() const
{
    const auto &state = m_watch->get()->state();
    // An empty list covers both not-yet-loaded and failed; running() tells loading apart.
    return state.hasValue() ? state.value() : QList<Podcast>{};
}

bool PodcastDiscovery::running() const
{
    return m_watch->get()->state().isLoading();
}

} // namespace halcyra

namespace halcyra {

EpisodeProgressWatch::EpisodeProgressWatch(Registry &registry, const QString &showId, QObject *context,
                                           std::function<void()> onChange)
    : m_watch(std::make_unique<EpisodeProgressMapWatch>(registry, episodeProgressProvider, showId))
    , m_context(context)
    , m_onChange(std::move(onChange))
{
    // A sign-in or sign-out rebuilds the map: move to the new one.
    m_watch->setOnInvalidated([this] {
        // As in PodcastDiscovery, refresh comes before follow so that the connection goes to the
        // new map's notifier.
        m_watch->refresh();
        follow();
        m_onChange();
    });
    follow();
}

EpisodeProgressWatch::~EpisodeProgressWatch()
{
    QObject::disconnect(m_connection);
}

void EpisodeProgressWatch::follow()
{
    QObject::disconnect(m_connection);
    m_connection = QObject::connect(m_watch->get().get(), &NotifierBase::stateChanged, m_context, [this] { m_onChange(); });
}

QHash<QString, EpisodeProgress> EpisodeProgressWatch::progress() const
{
    const auto &state = m_watch->get()->state();
    return state.hasValue() ? state.value() : QHash<QString, EpisodeProgress>{};
}

} // namespace halcyra
