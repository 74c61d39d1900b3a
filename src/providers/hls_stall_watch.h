#pragma once

#include "core/scheduler.h"
#include "platform/http_client.h"
#include "services/hls_playlist.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace halcyra {

// Watches the mirror's playlist while it plays: a playlist that cannot be fetched twice in
// a row (or read as a media playlist with at least one segment), or whose newest segment
// has not changed for longer than stallLimit, means the mirror died or froze, and onStall is
// called (the engine then recovers playback). Every playlist that was read is also handed
// to onPlaylist, so nobody else needs to fetch or parse it.
class HlsStallWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds interval{8};
    static constexpr std::chrono::seconds stallLimit{38};
    static constexpr int missLimit = 2;

    struct Hooks {
        // Whether this tick should look at all (the engine is playing).
        std::function<bool()> shouldCheck;
        std::function<void(bool gone)> onStall;
        std::function<void(const HlsMediaPlaylist &playlist)> onPlaylist;
    };

    HlsStallWatch(std::shared_ptr<HttpClient> http, Hooks hooks, QObject *parent = nullptr);

    void start(QUrl playlist);
    void stop();
    // One fetch right away whose playlist only goes to onPlaylist (it counts for nothing).
    void fetchNow();
    bool isRunning() const { return m_timer.isActive(); }
    // Fetches that came back (or failed) and were judged, since the start.
    int checksDone() const { return m_checksDone; }

private:
    void tick();
    QCoro::Task<> check(QUrl playlist, quint64 generation, bool judge);
    void onMiss();
    void onSegment(const QString &segment);

    std::shared_ptr<HttpClient> m_http;
    Hooks m_hooks;
    QUrl m_playlist;
    TimerHandle m_timer;
    quint64 m_generation = 0;   // bumped by start and stop: a fetch of an older watch is dropped
    bool m_fetching = false;
    std::optional<QString> m_lastSegment;
    std::chrono::milliseconds m_lastSegmentSince{0};
    int m_misses = 0;
    int m_checksDone = 0;
};

} // namespace halcyra
