#pragma once

#include "core/async_value.h"
#include "core/notifier.h"
#include "core/registry.h"
#include "core/single_flight.h"
#include "models/podcast.h"
#include "services/podcast_api.h"

#include <QJsonObject>
#include <QList>

#include <qcorotask.h>

namespace halcyra {

using SubscriptionsState = AsyncValue<QList<Podcast>>;

// The listener's subscribed shows: loaded, loading or failed. The client and the access
// token are read from the registry at every call, so a sign-in in between is honoured.
// Nothing loads by itself; every change made here ends with a reload.
class SubscriptionsNotifier : public Notifier<SubscriptionsState> {
public:
    explicit SubscriptionsNotifier(Registry &registry);

    // Concurrent calls share one request. Without a token: loaded and empty, no request.
    // A failure is kept in the state and gives none; it never reaches the caller.
    QCoro::Task<std::optional<QList<Podcast>>> load();
    // False while loading or failed.
    bool isSubscribed(const QString &showId) const;
    // Without a token these do nothing. A refusal reaches the caller and skips the reload.
    QCoro::Task<> subscribe(QString showId);
    QCoro::Task<> unsubscribe(QString showId);
    // Without a token these fail with "not signed in" before any request.
    QCoro::Task<Podcast> addFeed(QString feedUrl, QString source = QStringLiteral("user"));
    // The service's answer, with its "added" and "failed" counts.
    QCoro::Task<QJsonObject> importOpml(QString opml);

    bool isLoading() const { return m_load.isRunning(); }

private:
    QCoro::Task<std::optional<QList<Podcast>>> loadNow();
    std::optional<QString> accessToken() const;
    std::shared_ptr<PodcastApi> api() const;

    Registry &m_registry;
    SingleFlight<std::optional<QList<Podcast>>> m_load;
};

// The one holder for the application's lifetime.
extern const Provider<SubscriptionsNotifier> subscriptionsProvider;

} // namespace halcyra
