#pragma once

#include "auth/identity_client.h"
#include "http/front_settings.h"
#include "podcasts/feed_limits.h"
#include "radio/hls_settings.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace halcyra::server {

// Per-client rates (a minute, 0 = no limit) and per-user quotas.
struct Limits {
    int feedbackPerMinute = 5;
    int clicksPerMinute = 60;
    int tokenChecksPerMinute = 60; // tokens not yet known, each one a round-trip to the identity provider
    int maxUserStations = 1000;
};

struct ServerOptions {
    QString command;            // empty: serve; "import-stations": load a directory file
    QStringList commandArguments;
    QHostAddress listenAddress = QHostAddress::LocalHost;
    quint16 listenPort = 8787;
    QString dataDir;
    QString databaseUrl;        // default: sqlite under dataDir
    QUrl idpUrl;
    AudienceCheck audience;
    QString publicUrl;          // empty: http://<listen address>
    QString demoDir;
    QUrl directoryUpstream;     // empty: local catalogue
    FrontSettings front;
    Limits limits;
    int sqlThreads = 4;
    int statementTimeoutMs = 5000; // PostgreSQL: no statement (or lock wait) runs longer
    qint64 maxRecordingBytes = 512LL * 1024 * 1024; // one upload's body
    qint64 maxUserRecordingBytes = 10LL * 1024 * 1024 * 1024; // all of one account's recordings
    QString signingSecret;      // empty: a key kept in dataDir
    bool allowLoopbackFetch = false; // outbound fetches (feeds, discovery) may reach loopback: tests only
    QString podcastIndexFile;   // a JSON file of shows that discovery searches
    QUrl podcastIndexUrl;       // or a search service answering the same JSON
    qint64 podcastRefreshSeconds = 3600; // 0: feeds are fetched only when added
    FeedLimits feeds;
    HlsSettings hls;            // root: <data dir>/hls
    int maxRelaysPerUser = 4;
    qsizetype searchCacheMiB = 16; // recent search answers kept in memory; 0: none
};

// Parses the command line; on a usage error prints it and gives none.
std::optional<ServerOptions> parseServerOptions(const QStringList &arguments);

} // namespace halcyra::server
