#pragma once

#include "models/podcast.h"

#include <QHash>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

Q_DECLARE_LOGGING_CATEGORY(lcPodcastScreens)

namespace halcyra {

class EpisodeProgressMapWatch;
class PodcastListWatch;
class Registry;

// The podcast screens' one place of contact with the account and the podcast library state.

// Signed in, as every podcast screen means it.
bool isSignedIn(Registry &registry);
// The subscriptions once loaded; none while they load or after a failure.
std::optional<QList<Podcast>> loadedSubscriptions(Registry &registry);
// Calls onChange (in context) whenever the subscriptions or the account change.
void watchLibrary(Registry &registry, QObject *context, const std::function<void()> &onChange);
// The subscription operations the screens start; failures reach the caller.
QCoro::Task<> loadSubscriptions(Registry &registry);
QCoro::Task<Podcast> addSubscription(Registry &registry, QString feedUrl, QString source);
QCoro::Task<QJsonObject> importSubscriptions(Registry &registry, QString opml);
// Whether the loaded subscriptions hold this show; false while loading or failed.
bool isSubscribedTo(Registry &registry, const QString &showId);
QCoro::Task<> setSubscribed(Registry &registry, QString showId, bool subscribed);
// The search text the catalogue and discovery follow.
void setPodcastSearchText(Registry &registry, const QString &text);
// Every catalogue list is built anew when next watched (after a show was added).
void dropCatalogueLists(Registry &registry, const QStringList &searchTexts);

// Holds the discovery results for the current search text while searching.
class PodcastDiscovery {
public:
    PodcastDiscovery(Registry &registry, QObject *context, std::function<void()> onChange);
    ~PodcastDiscovery();
    QList<Podcast> shows() const;
    bool running() const;

private:
    void follow();

    std::unique_ptr<PodcastListWatch> m_watch;
    QObject *m_context;
    std::function<void()> m_onChange;
    QMetaObject::Connection m_connection;
};

// Holds one show's progress map while the show's screen is open.
class EpisodeProgressWatch {
public:
    EpisodeProgressWatch(Registry &registry, const QString &showId, QObject *context, std::function<void()> onChange);
    ~EpisodeProgressWatch();
    // Unloaded or failed: the empty map.
    QHash<QString, EpisodeProgress> progress() const;

private:
    void follow();

    std::unique_ptr<EpisodeProgressMapWatch> m_watch;
    QObject *m_context;
    std::function<void()> m_onChange;
    QMetaObject::Connection m_connection;
};

} // namespace halcyra
