#pragma once

#include "hls_keepalive.h"
#include "hls_stall_watch.h"
#include "live_window.h"
#include "playhead_titles.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace halcyra {

// Everything one play through the service's HLS mirror keeps running: the mirror's key and
// playlist, the keep-alive, the stall watch (whose reads of the playlist also give the live
// window, here and on a speaker) and the live window learnt from them. Made when the mirror
// starts and destroyed when that play ends, for whatever reason: destroying it stops every
// timer, and a read still under way finds nobody to hand its playlist to.
class MirrorSession : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Whether the stall watch looks at this tick (the play is playing).
        std::function<bool()> watchWanted;
        std::function<void(bool gone)> onStall;
        // Every playlist read, here and for a speaker's window.
        std::function<void(const HlsMediaPlaylist &playlist)> onPlaylist;
    };

    MirrorSession(QString stationKey, QUrl playlist, HlsKeepalive::ApiSource api, HlsKeepalive::TokenSource token,
                  std::shared_ptr<HttpClient> plainHttp, Hooks hooks);
    ~MirrorSession() override;

    const QString &stationKey() const { return m_stationKey; }
    const QUrl &playlist() const { return m_playlist; }
    LiveWindow &window() { return m_window; }
    const LiveWindow &window() const { return m_window; }
    // The station's titles while the mirror plays here, placed where they came.
    PlayheadTitles &titles() { return m_titles; }
    // One read of the playlist right away (for where the player starts); it counts for
    // nothing in the stall watch.
    void readPlaylistNow() { m_stallWatch.fetchNow(); }

private:
    QString m_stationKey;
    QUrl m_playlist;
    HlsKeepalive m_keepalive;
    HlsStallWatch m_stallWatch;
    LiveWindow m_window;
    PlayheadTitles m_titles;
};

} // namespace halcyra
