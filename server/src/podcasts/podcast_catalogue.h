#pragma once

#include "net/guarded_fetch.h"
#include "storage/podcast_store.h"
#include "storage/sql_pool.h"

#include <QObject>
#include <QTimer>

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

    PodcastCatalogue(SqlPool &sql, GuardedFetcher &fetcher, QObject *parent = nullptr);
    // A refresh round still fetching a feed ends here: nothing is left waiting at exit.
    ~PodcastCatalogue() override;

    // The show of `feedUrl`: the stored one when the catalogue has it, else fetched now.
    // Throws ApiError 422 naming why the feed could not be added.
    QCoro::Task<ShowRecord> addFeed(QString feedUrl, QString source);

    struct ImportCounts {
        int added = 0;
        int failed = 0;
    };
    // Adds every feed and subscribes `userId` to each one added.
    QCoro::Task<ImportCounts> importFeeds(QList<QString> feedUrls, QString userId);

    // Every `seconds` (with up to a tenth of random delay, so that nodes spread out) refreshes
    // all fetched feeds; the service's own feeds are left alone.
    void startRefreshing(qint64 seconds);
    // Ends the refreshing for good: no further round, and the running one stops at its next step.
    void stopRefreshing();
    QCoro::Task<void> refreshAll();

    // Stores a feed document the service holds itself (a demo show) as a fetched one is stored,
    // under `feedPath`, a path on this service. Throws FeedError, StorageError.
    static ShowRecord storeLocalFeed(PodcastStore &store, const QString &feedPath, const QByteArray &document);

private:
    QCoro::Task<ShowRecord> fetchAndStore(ShowRecord show, AbortPtr abort = {});
    QCoro::Task<void> importWorker(std::shared_ptr<QList<QString>> queue, std::shared_ptr<ImportCounts> counts,
                                   QString userId);
    void scheduleRefresh();

    SqlPool &m_sql;
    GuardedFetcher &m_fetcher;
    QTimer m_refreshTimer;
    qint64 m_refreshSeconds = 0;
    bool m_refreshing = false;
    AbortPtr m_refreshAbort = AbortHandle::create();
};

// The show with the texts of its freshly read feed.
ShowRecord withFeedTexts(ShowRecord show, const ParsedFeed &feed);

// The feed address as stored: trimmed, with a scheme; empty when it is not an http(s) address.
QString normalisedFeedUrl(const QString &text);

} // namespace halcyra::server
