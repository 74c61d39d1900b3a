/*
 * A periodic timer drives tick, which starts one judged fetch of the playlist at a time. check
 * fetches and parses the playlist, then either counts a miss or passes the newest segment's
 * address to onSegment, which tracks how long it has stayed the same. The generation counter,
 * bumped by stop and so by start, lets a fetch that returns after a restart or stop be dropped.
 * fetchNow runs an unjudged fetch that only feeds onPlaylist.
 */
#include "hls_stall_watch.h"

#include "core/errors.h"
#include "core/start_detached.h"

#include <QLoggingCategory>
#include <QPointer>

namespace halcyra {

namespace {
Q_LOGGING_CATEGORY(lcStallWatch, "halcyra.playback.hls", QtInfoMsg)
} // namespace

HlsStallWatch::HlsStallWatch(std::shared_ptr<HttpClient> http, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_http(std::move(http))
    , m_hooks(std::move(hooks))
{
}

void HlsStallWatch::start(QUrl playlist)
{
    stop();
    m_playlist = std::move(playlist);
    m_lastSegmentSince = Scheduler::current().elapsed();
    m_timer = Scheduler::current().periodic(interval, [this] { tick(); });
}

void HlsStallWatch::stop()
{
    ++m_generation;
    m_timer.cancel();
    // Clearing the flag lets the new watch tick even while an older fetch is still out; that fetch
    // sees a changed generation and ends without touching the counters.
    m_fetching = false;
    m_lastSegment.reset();
    m_lastSegmentSince = std::chrono::milliseconds{0};
    m_misses = 0;
    m_checksDone = 0;
}

void HlsStallWatch::tick()
{
    // One fetch at a time: a fetch that outlasts the interval ends as a miss by its limit.
    if (m_fetching || m_playlist.isEmpty() || (m_hooks.shouldCheck && !m_hooks.shouldCheck()))
        return;
    // Not awaited, but not dropped either: a failure of the look is logged.
    startDetached(check(m_playlist, m_generation, true), QStringLiteral("HLS stall watch failed: "), lcStallWatch());
}

void HlsStallWatch::fetchNow()
{
    // Only while the timer runs, so a stopped watch never fetches.
    if (!m_playlist.isEmpty() && m_timer.isActive())
        startDetached(check(m_playlist, m_generation, false), QStringLiteral("HLS playlist read failed: "), lcStallWatch());
}

QCoro::Task<> HlsStallWatch::check(QUrl playlist, quint64 generation, bool judge)
{
    QPointer<HlsStallWatch> self(this);
    // Only judged fetches hold the one-at-a-time flag, so a fetchNow can overlap a tick.
    if (judge)
        m_fetching = true;
    std::optional<HttpResponse> response;
    try {
        // Plain: the playlist address is a capability of its own and needs no service headers.
        HttpRequest request{.method = "GET", .url = playlist, .headers = {}, .body = {}, .timeout = interval};
        std::shared_ptr<HttpClient> http = m_http;
        response = co_await http->send(std::move(request));
    } catch (...) {
        // A send that throws counts the same as a non-200 reply: no playlist, hence a miss.
        response.reset();
    }
    if (!self || generation != m_generation)
        co_return;
    std::optional<HlsMediaPlaylist> read;
    if (response && response->statusCode == 200) {
        try {
            read = HlsMediaPlaylist::parse(response->body, playlist);
        } catch (const AppError &error) {
            qCDebug(lcStallWatch).noquote() << QStringLiteral("Mirror playlist not understood: ") + error.message();
        }
    }
    const bool hasSegments = read && !read->segments.isEmpty();
    if (!judge) {
        // An unjudged playlist is handed on if it has segments, but misses and checksDone stay
        // untouched.
        if (hasSegments && m_hooks.onPlaylist)
            m_hooks.onPlaylist(*read);
        co_return;
    }
    m_fetching = false;
    ++m_checksDone;
    if (!hasSegments) {
        onMiss();
        co_return;
    }
    if (m_hooks.onPlaylist)
        m_hooks.onPlaylist(*read);
    // onPlaylist may call back into the engine, which can stop or restart this watch, so self and
    // generation are checked again before the segment is judged.
    if (self && generation == m_generation)
        onSegment(read->segments.last().address.toString());
}

void HlsStallWatch::onMiss()
{
    // With missLimit 2 the first miss only counts; the second in a row calls onStall(true) and
    // resets the count, so every further pair of misses reports again.
    if (++m_misses < missLimit)
        return;
    m_misses = 0;
    if (m_hooks.onStall)
        m_hooks.onStall(true);
}

void HlsStallWatch::onSegment(const QString &segment)
{
    m_misses = 0;
    const auto now = Scheduler::current().elapsed();
    if (segment != m_lastSegment) {
        m_lastSegment = segment;
        m_lastSegmentSince = now;
        return;
    }
    // Example: the newest segment is first seen at 100 s and later checks still see it; at 140 s
    // the 40 s gap exceeds 38 s and onStall(false) is called, and again on every later check until
    // the segment changes.
    if (now - m_lastSegmentSince <= stallLimit)
        return;
    if (m_hooks.onStall)
        m_hooks.onStall(false);
}

} // namespace halcyra
