#include "app/server_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>
#include <functional>

namespace halcyra::server {

namespace {

bool parseListen(const QString &text, ServerOptions &options)
{
    const QUrl url(QStringLiteral("http://") + text, QUrl::StrictMode);
    const QHostAddress address(url.host());
    if (!url.isValid() || address.isNull() || url.port() < 0 || !url.path().isEmpty())
        return false;
    options.listenAddress = address;
    options.listenPort = static_cast<quint16>(url.port());
    return true;
}

struct NumberOption {
    const char *name;
    const char *help;
    qint64 min, max;
    std::function<void(ServerOptions &, qint64)> apply;
};

QList<NumberOption> numberOptions()
{
    constexpr qint64 day = 24LL * 3600 * 1000;
    return {
        {"header-timeout-ms", "Time for a request's head to arrive (10000).", 1, day,
         [](ServerOptions &o, qint64 v) { o.front.headerTimeoutMs = v; }},
        {"idle-timeout-ms", "Idle connection, stalled body or unread reply time-out (60000).", 1, day,
         [](ServerOptions &o, qint64 v) { o.front.idleTimeoutMs = v; }},
        {"max-connections", "Open connections in total (10000).", 1, 1000000,
         [](ServerOptions &o, qint64 v) { o.front.maxConnections = static_cast<int>(v); }},
        {"max-connections-per-address", "Open connections from one client address (256).", 1, 1000000,
         [](ServerOptions &o, qint64 v) { o.front.maxConnectionsPerAddress = static_cast<int>(v); }},
        {"accept-retry-ms", "Pause after an accept error such as no free file descriptor (100).", 1, 60000,
         [](ServerOptions &o, qint64 v) { o.front.acceptRetryMs = v; }},
        {"search-cache-mib", "Memory for recent search answers, in MiB; 0: none (16).", 0, 4096,
         [](ServerOptions &o, qint64 v) { o.searchCacheMiB = v; }},
        {"feedback-per-minute", "Feedback messages a minute from one client address; 0: no limit (5).", 0, 1000000,
         [](ServerOptions &o, qint64 v) { o.limits.feedbackPerMinute = static_cast<int>(v); }},
        {"clicks-per-minute", "Station clicks a minute from one client address; 0: no limit (60).", 0, 1000000,
         [](ServerOptions &o, qint64 v) { o.limits.clicksPerMinute = static_cast<int>(v); }},
        {"token-checks-per-minute",
         "Unknown tokens checked with the identity provider a minute for one client address; 0: no limit (60).", 0,
         1000000, [](ServerOptions &o, qint64 v) { o.limits.tokenChecksPerMinute = static_cast<int>(v); }},
        {"max-user-stations", "Stations in one user's own list (1000).", 1, 1000000,
         [](ServerOptions &o, qint64 v) { o.limits.maxUserStations = static_cast<int>(v); }},
        {"sql-threads", "Database worker threads, one connection each (4).", 1, 64,
         [](ServerOptions &o, qint64 v) { o.sqlThreads = static_cast<int>(v); }},
        {"statement-timeout-ms", "PostgreSQL statement_timeout (5000).", 1, day,
         [](ServerOptions &o, qint64 v) { o.statementTimeoutMs = static_cast<int>(v); }},
        {"max-recording-bytes", "Largest recording upload in bytes (536870912).", 1024, 64LL * 1024 * 1024 * 1024,
         [](ServerOptions &o, qint64 v) { o.maxRecordingBytes = v; }},
        {"max-user-recording-bytes", "Bytes all of one account's recordings may take (10737418240).", 1024,
         1LL << 50, [](ServerOptions &o, qint64 v) { o.maxUserRecordingBytes = v; }},
        {"hls-segment-seconds", "Length of a mirror's HLS segments (6).", 1, 30,
         [](ServerOptions &o, qint64 v) { o.hls.segmentSeconds = static_cast<int>(v); }},
        {"hls-window-seconds", "How far back a mirror's playlist reaches (600).", 1, 24 * 3600,
         [](ServerOptions &o, qint64 v) { o.hls.windowSeconds = static_cast<int>(v); }},
        {"hls-idle-seconds", "A mirror without keep-alive this long is stopped (180).", 1, 24 * 3600,
         [](ServerOptions &o, qint64 v) { o.hls.idleSeconds = static_cast<int>(v); }},
        {"hls-start-timeout-ms", "Time for a new mirror's first segment (35000).", 1000, 120000,
         [](ServerOptions &o, qint64 v) { o.hls.startTimeoutMs = static_cast<int>(v); }},
        {"max-mirrors", "HLS mirrors running at once on this node (64).", 0, 100000,
         [](ServerOptions &o, qint64 v) { o.hls.maxMirrors = static_cast<int>(v); }},
        {"max-mirrors-per-user", "HLS mirrors one account may keep alive at once (4).", 0, 100000,
         [](ServerOptions &o, qint64 v) { o.hls.maxMirrorsPerUser = static_cast<int>(v); }},
        {"max-relays-per-user", "Relayed streams one account may have open at once (4).", 0, 100000,
         [](ServerOptions &o, qint64 v) { o.maxRelaysPerUser = static_cast<int>(v); }},
        {"max-episodes-per-show", "Episodes kept of one show, the newest (3000).", 1, 1000000,
         [](ServerOptions &o, qint64 v) { o.feeds.maxEpisodesPerShow = static_cast<int>(v); }},
        {"max-feed-fetches", "Feeds fetched at once on this node (8).", 1, 1000,
         [](ServerOptions &o, qint64 v) { o.feeds.maxFetches = static_cast<int>(v); }},
        {"max-feed-fetches-per-user", "Feeds fetched at once for one account (2).", 1, 1000,
         [](ServerOptions &o, qint64 v) { o.feeds.maxFetchesPerUser = static_cast<int>(v); }},
        {"opml-import-seconds", "An OPML import answers within this; feeds not begun count as failed (120).", 1, 3600,
         [](ServerOptions &o, qint64 v) { o.feeds.opmlImportSeconds = static_cast<int>(v); }},
        {"podcast-refresh-minutes", "Feed refresh period, 0 for none (60).", 0, 7 * 24 * 60,
         [](ServerOptions &o, qint64 v) { o.podcastRefreshSeconds = v * 60; }},
        {"podcast-refresh-seconds", "Feed refresh period in seconds, 0 for none (instead of minutes).", 0,
         7 * 24 * 3600, [](ServerOptions &o, qint64 v) { o.podcastRefreshSeconds = v; }},
    };
}

bool isWebUrl(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == u"http" || url.scheme() == u"https");
}

} // namespace

std::optional<ServerOptions> parseServerOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Halcyra service stand-in.\n"
                                                    "Commands: (none) serve; import-stations FILE.json"));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address and port (127.0.0.1:8787)."),
                                    QStringLiteral("host:port"), QStringLiteral("127.0.0.1:8787"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Folder for the SQLite database."),
                                     QStringLiteral("dir"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("sqlite:PATH, postgres://user@/db?host=/socket/dir or "
                                                     "postgres://user:password@host:port/db."),
                                      QStringLiteral("url"));
    const QCommandLineOption idp(QStringLiteral("idp"), QStringLiteral("OpenID Connect provider (issuer) address."),
                                 QStringLiteral("url"), QStringLiteral(HALCYRA_DEFAULT_IDP_URL));
    const QCommandLineOption acceptedClient(
        QStringLiteral("accepted-client-id"),
        QStringLiteral("Take only tokens the identity provider issued to this OAuth client (the app's); checked "
                       "through token introspection, which needs the two options below."),
        QStringLiteral("id"));
    const QCommandLineOption introspectionClient(QStringLiteral("introspection-client-id"),
                                                 QStringLiteral("This service's own client id at the identity provider."),
                                                 QStringLiteral("id"));
    const QCommandLineOption introspectionSecretFile(
        QStringLiteral("introspection-secret-file"),
        QStringLiteral("File holding this service's client secret at the identity provider (not on the command line, "
                       "where other users of the machine could read it)."),
        QStringLiteral("path"));
    const QCommandLineOption publicUrl(QStringLiteral("public-url"),
                                       QStringLiteral("Address clients reach this server at (for demo stations)."),
                                       QStringLiteral("url"));
    const QCommandLineOption demoDir(QStringLiteral("demo-dir"), QStringLiteral("Folder of the generated demo audio."),
                                     QStringLiteral("dir"), QStringLiteral(HALCYRA_DEMO_DIR));
    const QCommandLineOption upstream(QStringLiteral("directory-upstream"),
                                      QStringLiteral("Forward directory calls to this radio-browser compatible API."),
                                      QStringLiteral("url"));
    const QCommandLineOption signingSecret(QStringLiteral("signing-secret"),
                                           QStringLiteral("Key for signed recording addresses (default: one kept in "
                                                          "the data folder)."),
                                           QStringLiteral("text"));
    const QCommandLineOption allowLoopbackFetch(QStringLiteral("allow-loopback-fetch"),
                                                QStringLiteral("Let feed, website and station fetches (relay, HLS "
                                                               "mirrors) reach loopback addresses (tests and local "
                                                               "demos only)."));
    const QCommandLineOption podcastIndexFile(QStringLiteral("podcast-index-file"),
                                              QStringLiteral("JSON file of shows that podcast discovery searches."),
                                              QStringLiteral("file"));
    const QCommandLineOption podcastIndexUrl(QStringLiteral("podcast-index"),
                                             QStringLiteral("Podcast search service (GET URL?q=…&limit=…, same JSON)."),
                                             QStringLiteral("url"));
    const QList<NumberOption> numbers = numberOptions();
    QList<QCommandLineOption> numberFlags;
    for (const NumberOption &number : numbers)
        numberFlags << QCommandLineOption(QString::fromLatin1(number.name), QString::fromLatin1(number.help),
                                          QStringLiteral("n"));
    parser.addOptions({listen, dataDir, database, idp, acceptedClient, introspectionClient, introspectionSecretFile,
                       publicUrl, demoDir, upstream, signingSecret, allowLoopbackFetch, podcastIndexFile, podcastIndexUrl});
    parser.addOptions(numberFlags);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("import-stations FILE.json"));
    parser.process(arguments);

    ServerOptions options;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (!parser.isSet(numberFlags.at(i)))
            continue;
        bool ok = false;
        const qint64 value = parser.value(numberFlags.at(i)).toLongLong(&ok);
        if (!ok || value < numbers.at(i).min || value > numbers.at(i).max) {
            std::fprintf(stderr, "--%s needs a whole number from %lld to %lld\n", numbers.at(i).name,
                         static_cast<long long>(numbers.at(i).min), static_cast<long long>(numbers.at(i).max));
            return std::nullopt;
        }
        numbers.at(i).apply(options, value);
    }
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        options.command = positional.first();
        options.commandArguments = positional.mid(1);
        if (options.command != u"import-stations" || options.commandArguments.size() != 1) {
            std::fprintf(stderr, "usage: halcyra-server [options] import-stations FILE.json\n");
            return std::nullopt;
        }
    }
    if (!parseListen(parser.value(listen), options)) {
        std::fprintf(stderr, "--listen needs host:port, for example 127.0.0.1:8787\n");
        return std::nullopt;
    }
    options.dataDir = parser.isSet(dataDir)
        ? parser.value(dataDir)
        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/halcyra-server");
    options.databaseUrl = parser.isSet(database) ? parser.value(database)
                                                 : QStringLiteral("sqlite:") + options.dataDir + QStringLiteral("/halcyra.sqlite");
    options.idpUrl = QUrl(parser.value(idp), QUrl::StrictMode);
    options.audience.acceptedClientId = parser.value(acceptedClient);
    if (!options.audience.acceptedClientId.isEmpty()) {
        options.audience.introspectionClientId = parser.value(introspectionClient);
        QFile secret(parser.value(introspectionSecretFile));
        if (secret.open(QIODevice::ReadOnly))
            options.audience.introspectionSecret = QString::fromUtf8(secret.read(4096)).trimmed();
        if (options.audience.introspectionClientId.isEmpty() || options.audience.introspectionSecret.isEmpty()) {
            std::fprintf(stderr, "--accepted-client-id needs --introspection-client-id and a readable, non-empty "
                                 "--introspection-secret-file\n");
            return std::nullopt;
        }
    }
    options.publicUrl = parser.value(publicUrl);
    while (options.publicUrl.endsWith(u'/'))
        options.publicUrl.chop(1);
    options.demoDir = parser.value(demoDir);
    if (parser.isSet(upstream))
        options.directoryUpstream = QUrl(parser.value(upstream), QUrl::StrictMode);
    options.signingSecret = parser.value(signingSecret);
    options.allowLoopbackFetch = parser.isSet(allowLoopbackFetch);
    options.podcastIndexFile = parser.value(podcastIndexFile);
    if (parser.isSet(podcastIndexUrl)) {
        options.podcastIndexUrl = QUrl(parser.value(podcastIndexUrl), QUrl::StrictMode);
        if (!isWebUrl(options.podcastIndexUrl)) {
            std::fprintf(stderr, "--podcast-index needs an http(s) address\n");
            return std::nullopt;
        }
    }
    options.hls.root = options.dataDir + QStringLiteral("/hls");
    // Upload bodies wait on disk next to the recordings (not in /tmp, which may be memory).
    if (options.front.uploadDir.isEmpty())
        options.front.uploadDir = options.dataDir + QStringLiteral("/uploads");
    if (!isWebUrl(options.idpUrl) || (!options.publicUrl.isEmpty() && !isWebUrl(QUrl(options.publicUrl)))
        || (parser.isSet(upstream) && !isWebUrl(options.directoryUpstream))) {
        std::fprintf(stderr, "--idp, --public-url and --directory-upstream need http(s) addresses\n");
        return std::nullopt;
    }
    return options;
}

} // namespace halcyra::server
