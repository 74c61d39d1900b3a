#pragma once

#include "net/guarded_fetch.h"

#include <qcorotask.h>

#include <QJsonObject>

namespace halcyra::server {

// Finds the streams behind a station's website: fetches the page through the
// guard, reads it with an HTML parser, resolves playlists, tries the usual
// streaming-server mount paths, and probes each candidate (content type,
// icy-br, icy-name and the first bytes) so that only real audio is answered.
class StreamDiscovery {
public:
    static constexpr qint64 maxPageBytes = 2LL * 1024 * 1024; // the rest of a larger page is cut off
    static constexpr int pageTimeoutMs = 10000;
    static constexpr int probeTimeoutMs = 5000;
    static constexpr int maxProbes = 12;

    explicit StreamDiscovery(GuardedFetcher &fetcher);

    // The app's answer: {"streams": [{"url", "type", "codec", "bitrate"}], "metadata": {"name", "favicon"}}.
    // `website` may lack its scheme. Throws ApiError 422 when the page cannot be fetched.
    QCoro::Task<QJsonObject> discover(QString website);

private:
    struct Probe {
        bool audio = false;
        QJsonObject stream;
        QString icyName;
        QList<QUrl> playlistEntries;
    };
    QCoro::Task<Probe> probe(QUrl url);

    GuardedFetcher &m_fetcher;
};

} // namespace halcyra::server
