#pragma once

#include "auth/authenticator.h"
#include "http/router.h"
#include "net/guarded_fetch.h"
#include "radio/hls_mirrors.h"

#include <QHash>

namespace halcyra::server {

// Live radio through the service: the relay (a station passed through as it comes)
// and the HLS mirrors (start, keep-alive, playlists and segments, the delayed playlist
// a speaker follows).
class LiveRadioRoutes {
public:
    LiveRadioRoutes(Authenticator &auth, GuardedFetcher &fetcher, HlsMirrors &mirrors, int maxRelaysPerUser,
                    qint64 relayStallMs);

    void setPublicUrl(const QString &url) { m_publicUrl = url; }
    void addTo(Router &router);

private:
    QCoro::Task<Reply> relay(const ApiRequest &request);
    QCoro::Task<Reply> hlsStart(const ApiRequest &request);
    QCoro::Task<Reply> keepalive(const ApiRequest &request);
    QCoro::Task<Reply> playlist(const ApiRequest &request);
    QCoro::Task<Reply> behindLive(const ApiRequest &request);
    QCoro::Task<Reply> segment(const ApiRequest &request);

    HlsMirror &liveMirror(const ApiRequest &request) const;
    QString segmentPrefix(const QString &key) const;

    Authenticator &m_auth;
    GuardedFetcher &m_fetcher;
    HlsMirrors &m_mirrors;
    int m_maxRelaysPerUser;
    qint64 m_relayStallMs;
    QString m_publicUrl;
    QHash<QString, int> m_relays; // open relays per user id
};

} // namespace halcyra::server
