#include "app/server_app.h"

#include "http/body_sink.h"
#include "storage/podcast_store.h"
#include "storage/station_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>

#include <cstdio>

namespace halcyra::server {

namespace {

std::unique_ptr<DirectoryUpstream> makeUpstream(const QUrl &url)
{
    return url.isEmpty() ? nullptr : std::make_unique<DirectoryUpstream>(url);
}

QString hostForUrl(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']' : address.toString();
}

// The data folder and its parts; gives the folder. Throws StorageError when it cannot be made.
QString prepareDataDir(const ServerOptions &options)
{
    for (const QString &dir : QStringList{options.dataDir, options.dataDir + QStringLiteral("/recordings"), options.front.uploadDir}) {
        if (!QDir().mkpath(dir))
            throw StorageError("cannot create " + dir.toStdString());
    }
    // Bodies a stopped or crashed node was receiving; those of other running nodes stay.
    if (const int removed = FileBodySink::removeAbandoned(options.front.uploadDir); removed > 0)
        std::fprintf(stderr, "halcyra-server: removed %d abandoned upload bodies\n", removed);
    return options.dataDir;
}

} // namespace

ServerApp::ServerApp(const ServerOptions &options)
    : m_options(options)
    , m_sql(options.databaseUrl, options.sqlThreads, options.statementTimeoutMs)
    , m_demo(DemoLibrary::load(options.demoDir))
    , m_demoPodcasts(DemoPodcasts::load(options.demoDir))
    , m_identities(options.idpUrl, options.audience)
    , m_auth(m_identities, m_sql, options.limits.tokenChecksPerMinute)
    , m_upstream(makeUpstream(options.directoryUpstream))
    , m_radioRoutes(m_sql, m_upstream.get(), options.limits.clicksPerMinute, options.searchCacheMiB * 1024 * 1024)
    , m_accountRoutes(m_auth, m_sql)
    , m_myStationsRoutes(m_auth, m_sql, options.limits.maxUserStations)
    , m_feedbackRoutes(m_auth, m_sql, options.limits.feedbackPerMinute)
    , m_nowPlayingRoutes(m_auth, m_sql)
    , m_demoRoutes(m_demo)
    , m_demoPodcastRoutes(m_demoPodcasts)
    , m_recordingsRoutes(m_auth, m_sql,
                         RecordingsSettings{.root = options.dataDir + QStringLiteral("/recordings"),
                                            .maxUploadBytes = options.maxRecordingBytes,
                                            .maxUserBytes = options.maxUserRecordingBytes},
                         UrlSigner::fromSetting(options.signingSecret, prepareDataDir(options)))
    , m_fetcher(AddressPolicy{.allowLoopback = options.allowLoopbackFetch})
    , m_podcasts(m_sql, m_fetcher, options.feeds)
    , m_podcastIndex(options.podcastIndexFile, options.podcastIndexUrl, m_fetcher)
    , m_podcastsRoutes(m_auth, m_sql, m_podcasts, m_podcastIndex)
    , m_discovery(m_fetcher)
    , m_discoveryRoutes(m_auth, m_discovery)
    , m_mirrors(options.hls, HlsMirrors::loadSecret({}, options.dataDir + QStringLiteral("/mirror.key")), m_fetcher)
    , m_liveRadioRoutes(m_auth, m_fetcher, m_mirrors, options.maxRelaysPerUser, options.front.idleTimeoutMs)
    , m_front(m_router, options.front)
{
    Database(options.databaseUrl, options.statementTimeoutMs).migrate();
    m_radioRoutes.addTo(m_router);
    m_accountRoutes.addTo(m_router);
    m_myStationsRoutes.addTo(m_router);
    m_feedbackRoutes.addTo(m_router);
    m_nowPlayingRoutes.addTo(m_router);
    m_demoRoutes.addTo(m_router);
    m_demoPodcastRoutes.addTo(m_router);
    m_recordingsRoutes.addTo(m_router);
    m_podcastsRoutes.addTo(m_router);
    m_discoveryRoutes.addTo(m_router);
    m_liveRadioRoutes.addTo(m_router);
}

bool ServerApp::start()
{
    const quint16 port = m_front.start(m_options.listenAddress, m_options.listenPort);
    if (port == 0) {
        std::fprintf(stderr, "halcyra-server: cannot listen on %s:%u\n",
                     qPrintable(m_options.listenAddress.toString()), m_options.listenPort);
        return false;
    }
    const QString localUrl = QStringLiteral("http://") + hostForUrl(m_options.listenAddress) + u':' + QString::number(port);
    const QString publicUrl = m_options.publicUrl.isEmpty() ? localUrl : m_options.publicUrl;
    m_radioRoutes.setPublicUrl(publicUrl);
    seedDemoStations();
    m_recordingsRoutes.setPublicUrl(publicUrl);
    m_liveRadioRoutes.setPublicUrl(publicUrl);
    m_demoPodcastRoutes.setPublicUrl(publicUrl);
    m_podcastsRoutes.setPublicUrl(publicUrl);
    m_podcasts.setPublicUrl(publicUrl);
    seedDemoPodcasts();
    m_podcasts.startRefreshing(m_options.podcastRefreshSeconds);
    if (m_options.audience.acceptedClientId.isEmpty())
        std::fprintf(stderr, "halcyra-server: tokens issued to any client of the identity provider are taken; "
                             "set --accepted-client-id for a shared provider\n");
    std::printf("halcyra-server listening on %s\n", qPrintable(localUrl));
    std::fflush(stdout);
    return true;
}

void ServerApp::stop()
{
    m_front.close();
    m_podcasts.stopRefreshing();
    // Work on the pool (a feed's parse, a file's hash) ends, and the requests waiting on it
    // resume here and see the stop, instead of waiting past the end of the process.
    constexpr int poolFinishMs = 10000;
    if (!QThreadPool::globalInstance()->waitForDone(poolFinishMs))
        std::fprintf(stderr, "halcyra-server: stopping with work still under way on the pool\n");
    QCoreApplication::sendPostedEvents();
    constexpr int queriesFinishMs = 5000; // as long as a query may run under the default statement_timeout
    if (!m_sql.finishPending(queriesFinishMs))
        std::fprintf(stderr, "halcyra-server: stopping with database work still under way\n");
    m_front.flushReplies();
}

void ServerApp::seedDemoStations()
{
    // First start: the demo stations make up the catalogue. Later starts only bring their
    // addresses to the node-independent form (older versions stored a node's own address);
    // every node writes the same, and an imported catalogue stays as it is.
    QList<StationRecord> records;
    for (const DemoStation &station : m_demo.stations())
        records << station.record();
    Database database(m_options.databaseUrl, m_options.statementTimeoutMs);
    StationStore stations(database.handle());
    if (stations.count() == 0)
        stations.upsert(records);
    else
        stations.refreshAddresses(records);
}

void ServerApp::seedDemoPodcasts()
{
    // An empty catalogue gets the demo shows, stored from their own feed documents as an added
    // feed is, with node-independent paths. Later starts bring the demo shows still in the
    // catalogue up to date with the files; a catalogue of other shows gets none.
    Database database(m_options.databaseUrl, m_options.statementTimeoutMs);
    PodcastStore store(database.handle());
    const bool empty = store.count() == 0;
    for (const DemoPodcast &podcast : m_demoPodcasts.podcasts()) {
        if (!empty && !store.showByFeed(podcast.feedPath()))
            continue;
        try {
            PodcastCatalogue::storeLocalFeed(store, podcast.feedPath(), podcast.feedDocument(QString()));
        } catch (const FeedError &error) {
            std::fprintf(stderr, "halcyra-server: demo podcast %s not stored: %s\n", qPrintable(podcast.slug), error.what());
        }
    }
}

} // namespace halcyra::server
