#include "podcasts/podcast_catalogue.h"

#include "http/api_request.h"
#include "util/off_thread.h"

#include <QRandomGenerator>

#include <algorithm>
#include <chrono>

#include <cstdio>

namespace halcyra::server {

namespace {

[[noreturn]] void feedFailed(const QString &why)
{
    throw ApiError(422, QStringLiteral("feed_unavailable"), QStringLiteral("The feed could not be added: ") + why);
}

} // namespace

ShowRecord withFeedTexts(ShowRecord show, const ParsedFeed &feed)
{
    show.title = feed.title;
    show.author = feed.author;
    show.description = feed.description;
    show.imageUrl = feed.imageUrl;
    show.homepage = feed.homepage;
    show.categories = feed.categories;
    return show;
}

ShowRecord PodcastCatalogue::storeLocalFeed(PodcastStore &store, const QString &feedPath, const QByteArray &document)
{
    const ParsedFeed feed = parseFeed(document);
    const ShowRecord show{.showId = showIdFor(feedPath), .feedUrl = feedPath, .source = QStringLiteral("demo")};
    return store.storeFeed(withFeedTexts(show, feed), feed, FeedLimits{}.maxEpisodesPerShow);
}

QString normalisedFeedUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return AddressPolicy::isFetchableUrl(url) && text.trimmed().size() <= 2048 ? url.toString(QUrl::FullyEncoded) : QString();
}

PodcastCatalogue::PodcastCatalogue(SqlPool &sql, GuardedFetcher &fetcher, FeedLimits limits, QObject *parent)
    : QObject(parent)
    , m_sql(sql)
    , m_fetcher(fetcher)
    , m_limits(limits)
    , m_slots(limits.maxFetches, limits.maxFetchesPerUser)
{
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { refreshAll(); });
}

PodcastCatalogue::~PodcastCatalogue()
{
    stopRefreshing();
}

void PodcastCatalogue::stopRefreshing()
{
    m_refreshTimer.stop();
    m_refreshAbort->abort();
    m_parsesStop->store(true);
}

QCoro::Task<ShowRecord> PodcastCatalogue::addFeed(QString feedUrl, QString source, QString userId)
{
    const QString url = normalisedFeedUrl(feedUrl);
    if (url.isEmpty())
        throw ApiError(422, QStringLiteral("invalid_field"), QStringLiteral("\"feed_url\" must be an http or https address"));
    // The service's own shows are stored under their path and given out below this node's
    // address; such an address given back (an exported OPML, a copied feed address) names
    // that show, not a new one fetched from ourselves.
    const QString ownPrefix = m_publicUrl + QStringLiteral("/demo/");
    const QString ownPath = !m_publicUrl.isEmpty() && url.startsWith(ownPrefix) ? url.mid(m_publicUrl.size()) : QString();
    const auto find = [url, ownPath](Database &db) {
        PodcastStore store(db.handle());
        std::optional<ShowRecord> own = ownPath.isEmpty() ? std::nullopt : store.showByFeed(ownPath);
        return own ? own : store.showByFeed(url);
    };
    const std::optional<ShowRecord> known = co_await m_sql.run(find);
    if (known)
        co_return *known;
    // Named task and arguments: GCC 12 destroys temporaries made inside a co_await expression twice.
    QCoro::Task<ShowRecord> fetching
        = fetchAndStore(ShowRecord{.showId = showIdFor(url), .feedUrl = url, .source = source}, userId);
    co_return co_await fetching;
}

QCoro::Task<ShowRecord> PodcastCatalogue::fetchAndStore(ShowRecord show, QString userId, AbortPtr abort)
{
    // Held until the feed is stored: the body and the parsed feed are in memory until then.
    QCoro::Task<std::shared_ptr<void>> waiting = m_slots.take(userId);
    const std::shared_ptr<void> slot = co_await waiting;
    if (abort && abort->isAborted())
        feedFailed(QStringLiteral("the service is stopping"));
    FetchRequest request{.url = QUrl(show.feedUrl, QUrl::StrictMode),
                         .ifNoneMatch = show.etag.toLatin1(),
                         .ifModifiedSince = show.lastModified.toLatin1(),
                         .accept = "application/rss+xml, application/atom+xml, application/xml;q=0.9, text/xml;q=0.9, */*;q=0.5"};
    // Named: GCC 12 may destroy an owning temporary made inside co_await twice.
    QCoro::Task<FetchResult> fetching
        = m_fetcher.get(request, FetchLimits{.maxBytes = maxFeedBytes, .timeoutMs = feedTimeoutMs}, false, abort);
    const FetchResult fetched = co_await fetching;
    if (fetched.outcome == FetchResult::Outcome::notModified)
        co_return show;
    if (fetched.outcome != FetchResult::Outcome::ok)
        feedFailed(fetched.error);
    if (fetched.status < 200 || fetched.status > 299)
        feedFailed(QStringLiteral("the server answered %1").arg(fetched.status));
    const auto parse = [body = fetched.body, feedUrl = fetched.finalUrl, stop = m_parsesStop] {
        try {
            return std::make_shared<ParsedFeed>(withWebAddressesOnly(parseFeed(body, stop.get()), feedUrl));
        } catch (const FeedError &error) {
            if (stop->load())
                feedFailed(QStringLiteral("the service is stopping"));
            throw ApiError(422, QStringLiteral("invalid_feed"),
                           QStringLiteral("Not a readable podcast feed: ") + QString::fromUtf8(error.what()));
        }
    };
    const std::shared_ptr<ParsedFeed> feed = co_await offThread(parse);
    // A parse that ends after the service began to stop is dropped, not stored.
    if (m_parsesStop->load())
        feedFailed(QStringLiteral("the service is stopping"));
    show = withFeedTexts(show, *feed);
    show.etag = QString::fromLatin1(fetched.etag);
    show.lastModified = QString::fromLatin1(fetched.lastModified);
    const auto store = [show, feed, max = m_limits.maxEpisodesPerShow](Database &db) {
        return PodcastStore(db.handle()).storeFeed(show, *feed, max);
    };
    co_return co_await m_sql.run(store);
}

QCoro::Task<void> PodcastCatalogue::importWorker(std::shared_ptr<QList<QString>> queue, std::shared_ptr<ImportCounts> counts,
                                                 QString userId, QDeadlineTimer deadline)
{
    while (!queue->isEmpty()) {
        if (deadline.hasExpired()) {
            // Past the budget the app would stop waiting: what is left is reported, not begun.
            counts->failed += static_cast<int>(queue->size());
            queue->clear();
            break;
        }
        const QString url = queue->takeFirst();
        try {
            const QString source = QStringLiteral("opml");
            QCoro::Task<ShowRecord> adding = addFeed(url, source, userId);
            const ShowRecord show = co_await adding;
            const auto subscribe = [userId, id = show.showId](Database &db) { PodcastStore(db.handle()).subscribe(userId, id); };
            co_await m_sql.run(subscribe);
            ++counts->added;
        } catch (const std::exception &) {
            ++counts->failed;
        }
    }
}

QCoro::Task<PodcastCatalogue::ImportCounts> PodcastCatalogue::importFeeds(QList<QString> feedUrls, QString userId)
{
    auto counts = std::make_shared<ImportCounts>();
    if (feedUrls.size() > maxImportFeeds) {
        counts->failed = static_cast<int>(feedUrls.size() - maxImportFeeds);
        feedUrls.resize(maxImportFeeds);
    }
    auto queue = std::make_shared<QList<QString>>(std::move(feedUrls));
    const QDeadlineTimer deadline(std::chrono::seconds(m_limits.opmlImportSeconds));
    // No more workers than one account's fetches: a worker beyond them would only wait for a
    // slot, and could begin a feed long after the budget ran out.
    const int workerCount = std::min(parallelImports, std::max(1, m_limits.maxFetchesPerUser));
    // Tasks start at once; awaiting them in turn waits for all.
    std::vector<QCoro::Task<void>> workers;
    for (int i = 0; i < workerCount; ++i)
        workers.push_back(importWorker(queue, counts, userId, deadline));
    for (QCoro::Task<void> &worker : workers)
        co_await worker;
    co_return *counts;
}

void PodcastCatalogue::startRefreshing(qint64 seconds)
{
    m_refreshSeconds = seconds;
    if (seconds > 0)
        scheduleRefresh();
}

void PodcastCatalogue::scheduleRefresh()
{
    const qint64 periodMs = m_refreshSeconds * 1000;
    const qint64 jitterMs = QRandomGenerator::global()->bounded(periodMs / 10 + 1);
    m_refreshTimer.start(static_cast<int>(qMin<qint64>(periodMs + jitterMs, std::numeric_limits<int>::max())));
}

QCoro::Task<void> PodcastCatalogue::refreshAll()
{
    if (m_refreshing)
        co_return;
    m_refreshing = true;
    // A show nobody follows any more is not fetched again (it is fetched anew when somebody adds it).
    const auto all = [](Database &db) { return PodcastStore(db.handle()).followedShows(); };
    QList<ShowRecord> shows;
    try {
        shows = co_await m_sql.run(all);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "halcyra-server: feed refresh: %s\n", error.what());
    }
    // Past an abort (stopRefreshing, the destructor), nothing but this frame's own ending.
    const AbortPtr abort = m_refreshAbort;
    for (const ShowRecord &show : shows) {
        if (abort->isAborted())
            co_return;
        if (show.isLocalFeed())
            continue; // the demo shows: stored from the service's own files at start
        try {
            QCoro::Task<ShowRecord> refreshing = fetchAndStore(show, QString(), abort);
            co_await refreshing;
        } catch (const std::exception &error) {
            // A feed that fails keeps what it had; the next round tries again.
            if (!abort->isAborted())
                std::fprintf(stderr, "halcyra-server: feed refresh of %s failed: %s\n", qPrintable(show.showId),
                             error.what());
        }
    }
    if (abort->isAborted())
        co_return;
    m_refreshing = false;
    if (m_refreshSeconds > 0)
        scheduleRefresh();
}

} // namespace halcyra::server
