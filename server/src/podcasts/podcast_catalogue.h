#pragma once

#include "net/guarded_fetch.h"
#include "podcasts/feed_limits.h"
#include "util/work_slots.h"
#include "storage/podcast_store.h"
#include "storage/sql_pool.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>

namespace halcyra::server {

// Fills the podcast catalogue from feeds: adding a feed by its address (fetched
// through the guard, parsed off the event loop, stored), OPML imports in
// parallel with a bound, and the periodic refresh with conditional GETs.
class PodcastCatalogue : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxFeedBytes = 16LL * 1024 * 1024;
    static constexpr int feedTimeoutMs = 10000; // the app gives up adding a feed after 12 s
    static constexpr int parallelImports = 8;
    static constexpr int maxImportFeeds = 1000;

    PodcastCatalogue(SqlPool &sql, GuardedFetcher &fetcher, FeedLimits limits = {}, QObject *parent = nullptr);
    // A refresh round still fetching a feed ends here: nothing is left waiting at exit.
    ~PodcastCatalogue() override;

    // This node's public address: the service's own shows go out below it, and come back so.
    void setPublicUrl(const QString &publicUrl) { m_publicUrl = publicUrl; }

    // The show of `feedUrl`: the stored one when the catalogue has it, else fetched now for `userId`.
    // Throws ApiError 422 naming why the feed could not be added.
    QCoro::Task<ShowRecord> addFeed(QString feedUrl, QString source, QString userId);

    struct ImportCounts {
        int added = 0;
        int failed = 0;
    };
    // Adds every feed and subscribes `userId` to each one added, within the import budget.
    QCoro::Task<ImportCounts> importFeeds(QList<QString> feedUrls, QString userId);

    // Every `seconds` (with up to a tenth of random delay, so that nodes spread out) refreshes
    // the fetched feeds somebody follows; the service's own feeds are left alone.
    void startRefreshing(qint64 seconds);
    // Ends the refreshing for good: no further round, and the running one stops at its next step.
    void stopRefreshing();
    QCoro::Task<void> refreshAll();

    // Stores a feed document the service holds itself (a demo show) as a fetched one is stored,
    // under `feedPath`, a path on this service. Throws FeedError, StorageError.
    static ShowRecord storeLocalFeed(PodcastStore &store, const QString &feedPath, const QByteArray &document);

private:
    // `userId` empty: the service's own refresh.
    QCoro::Task<ShowRecord> fetchAndStore(ShowRecord show, QString userId, AbortPtr abort = {});
    QCoro::Task<void> importWorker(std::shared_ptr<QList<QString>> queue, std::shared_ptr<ImportCounts> counts,
                                   QString userId, QDeadlineTimer deadline);
    void scheduleRefresh();

    SqlPool &m_sql;
    GuardedFetcher &m_fetcher;
    FeedLimits m_limits;
    QString m_publicUrl;
    WorkSlots m_slots;
    QTimer m_refreshTimer;
    qint64 m_refreshSeconds = 0;
    bool m_refreshing = false;
    AbortPtr m_refreshAbort = AbortHandle::create();
    // Read by feed parses on the pool: set at the stop, so none of them outlasts it.
    std::shared_ptr<std::atomic_bool> m_parsesStop = std::make_shared<std::atomic_bool>(false);
};

// The show with the texts of its freshly read feed.
ShowRecord withFeedTexts(ShowRecord show, const ParsedFeed &feed);

// The feed address as stored: trimmed, with a scheme; empty when it is not an http(s) address.
QString normalisedFeedUrl(const QString &text);

} // namespace halcyra::server
