/*
 * Carries live radio for signed-in users in two ways. relay opens a station through the guarded
 * fetcher, copies its content type and ICY headers into the reply, and hands the opened stream to
 * a RelaySession when streaming starts, counting open relays per user in m_relays. The HLS routes
 * ask HlsMirrors for a mirror, wait for it to leave the starting state, then serve its playlist, a
 * playlist starting some seconds behind live, and its segment files. Every address in those
 * replies begins with segmentPrefix, which is built from the address given to setPublicUrl.
 */
#include "api/live_radio_routes.h"

#include "http/json_input.h"
#include "radio/relay_session.h"

#include <qcorotimer.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>

#include <chrono>
#include <memory>

namespace halcyra::server {

namespace {

// How long StationStream::open may spend reaching the station, in milliseconds.
constexpr int relayOpenTimeoutMs = 15000;
const QByteArray playlistType = "application/vnd.apple.mpegurl";

// Every refused address answers 403 with the same code; only the reason after "Refused: " differs.
ApiError refusedAddress(const QString &why)
{
    return ApiError(403, QStringLiteral("address_refused"), QStringLiteral("Refused: ") + why);
}

} // namespace

LiveRadioRoutes::LiveRadioRoutes(Authenticator &auth, GuardedFetcher &fetcher, HlsMirrors &mirrors,
                                 int maxRelaysPerUser, qint64 relayStallMs)
    : m_auth(auth)
    , m_fetcher(fetcher)
    , m_mirrors(mirrors)
    , m_maxRelaysPerUser(maxRelaysPerUser)
    , m_relayStallMs(relayStallMs)
{
}

void LiveRadioRoutes::addTo(Router &router)
{
    router.add("GET", QStringLiteral("/api/radio/relay"), [this](const ApiRequest &r) { return relay(r); });
    router.add("POST", QStringLiteral("/api/radio/hls/start"), [this](const ApiRequest &r) { return hlsStart(r); });
    router.add("POST", QStringLiteral("/api/radio/hls/{key}/keepalive"),
               [this](const ApiRequest &r) { return keepalive(r); });
    router.add("GET", QStringLiteral("/api/radio/hls/{key}/at"), [this](const ApiRequest &r) { return behindLive(r); });
    router.add("GET", QStringLiteral("/api/radio/hls/{key}/live.m3u8"),
               [this](const ApiRequest &r) { return playlist(r); });
    router.add("GET", QStringLiteral("/api/radio/hls/{key}/{file}"), [this](const ApiRequest &r) { return segment(r); });
}

QCoro::Task<Reply> LiveRadioRoutes::relay(const ApiRequest &request)
{
    QCoro::Task<UserRecord> authenticating = m_auth.requireUser(request);
    const UserRecord user = co_await authenticating;
    const QString address = request.queryValue(QStringLiteral("url"));
    // An empty or over-long address answers 400 before it is parsed.
    if (address.isEmpty() || address.size() > 2048)
        throw ApiError(400, QStringLiteral("invalid_query"), QStringLiteral("\"url\" must be a station address"));
    // StrictMode leaves a malformed address invalid instead of letting QUrl correct it, so
    // isFetchableUrl judges it as sent.
    const QUrl url(address, QUrl::StrictMode);
    if (!AddressPolicy::isFetchableUrl(url))
        throw refusedAddress(QStringLiteral("only http and https addresses can be relayed"));
    // value() gives 0 for a user with no relay. With a cap of 2 and two relays open, a third
    // request answers 429.
    if (m_relays.value(user.id) >= m_maxRelaysPerUser)
        throw ApiError(429, QStringLiteral("too_many_relays"),
                       QStringLiteral("At most %1 relayed streams at a time for one account").arg(m_maxRelaysPerUser));
    // The slot is taken while the station opens and given back when the last holder lets go:
    // the relay session, or the reply if it never starts streaming.
    ++m_relays[user.id];
    const QString userId = user.id;
    // The shared_ptr holds no object and serves only as a counted token. Its deleter runs once,
    // when the last copy is gone, whether held by this coroutine, the stream callback or the
    // session's callback. It then lowers the count and drops the entry at zero, so idle users
    // leave the hash. It captures this, so the routes object must outlive every relay.
    std::shared_ptr<void> slot(nullptr, [this, userId](void *) {
        if (--m_relays[userId] <= 0)
            m_relays.remove(userId);
    });
    // A client's "icy-metadata: 1" asks the station for interleaved titles too.
    const bool withTitles = request.header("icy-metadata").trimmed() == "1";
    QCoro::Task<StationStream::Opened> opening = StationStream::open(m_fetcher, url, withTitles, relayOpenTimeoutMs);
    StationStream::Opened opened = co_await opening;
    // A failed open supplies its own status, code and message for the error reply; the slot is
    // given back as the coroutine unwinds.
    if (!opened.stream)
        throw ApiError(opened.errorStatus, opened.errorCode, opened.errorMessage);

    const StationHead &head = opened.stream->head();
    QByteArray contentType = head.contentType();
    // A station that names no content type is served as application/octet-stream.
    if (contentType.isEmpty())
        contentType = "application/octet-stream";
    Reply reply{.status = 200, .contentType = contentType, .body = {}, .headers = {}, .stream = {}};
    reply.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache, no-store")));
    // Only the station's icy- headers pass through. icy-metaint passes only when titles were asked
    // for, since it tells the client where title blocks fall in the stream.
    for (const auto &[name, value] : head.headers) {
        if (name.startsWith("icy-") && (name != "icy-metaint" || withTitles))
            reply.headers.append(qMakePair(name, value));
    }
    // The move-only stream sits in a shared holder so the callback can be copied. The callback
    // moves the stream out, leaving the holder empty for any later call.
    auto station = std::make_shared<std::unique_ptr<StationStream>>(std::move(opened.stream));
    const qint64 stallMs = m_relayStallMs;
    reply.stream = [station, slot, stallMs](QTcpSocket *socket) {
        // The session's callback owns a copy of the slot, so the relay count drops only once the
        // session destroys that callback.
        new RelaySession(socket, std::move(*station), stallMs, [slot] {});
    };
    co_return reply;
}

QCoro::Task<Reply> LiveRadioRoutes::hlsStart(const ApiRequest &request)
{
    // Named task and result: GCC 12 may destroy a discarded co_await result twice.
    QCoro::Task<UserRecord> authenticating = m_auth.requireUser(request);
    const UserRecord caller = co_await authenticating;
    const QString address = json::requiredString(json::bodyObject(request), QStringLiteral("url"), 2048);
    // The address is normalised first; an address that normalises to empty is refused like a
    // non-http one.
    const QUrl url = HlsMirrors::normalised(QUrl(address, QUrl::StrictMode));
    if (url.isEmpty() || !AddressPolicy::isFetchableUrl(url))
        throw refusedAddress(QStringLiteral("only http and https addresses can be mirrored"));
    // check yields a reason to refuse the address, or an empty string when it may be fetched.
    QCoro::Task<QString> checking = m_fetcher.check(url);
    const QString refusal = co_await checking;
    if (!refusal.isEmpty())
        throw refusedAddress(refusal);
    // ensure may return a mirror that is still starting. The QPointer turns null if the mirror
    // object is destroyed while this coroutine sleeps.
    HlsMirror *mirror = m_mirrors.ensure(url, caller.id);
    const QPointer<HlsMirror> watched(mirror);
    // The wait runs 2 seconds past the mirror's own start timeout, polling every 100 ms, so a
    // 10000 ms timeout gives up after 12000 ms.
    const QDeadlineTimer deadline(m_mirrors.settings().startTimeoutMs + 2000);
    while (watched && watched->state() == HlsMirror::State::starting && !deadline.hasExpired())
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    // A vanished mirror and one still starting at the deadline both answer 502.
    if (!watched || watched->state() == HlsMirror::State::starting)
        throw ApiError(502, QStringLiteral("station_unreachable"), QStringLiteral("The mirror did not start in time"));
    // A failed mirror answers with the status, code and message it recorded.
    if (watched->state() == HlsMirror::State::failed)
        throw ApiError(watched->failureStatus(), watched->failureCode(), watched->failureMessage());
    const QString key = watched->key();
    const QString playlistUrl = segmentPrefix(key) + QStringLiteral("live.m3u8");
    co_return Reply::json(QJsonObject{{QStringLiteral("playlistUrl"), playlistUrl}, {QStringLiteral("stationKey"), key}});
}

QCoro::Task<Reply> LiveRadioRoutes::keepalive(const ApiRequest &request)
{
    // Named task and result: GCC 12 may destroy a discarded co_await result twice.
    QCoro::Task<UserRecord> authenticating = m_auth.requireUser(request);
    const UserRecord caller = co_await authenticating;
    const QString key = request.param(QStringLiteral("key"));
    // The key's form is checked before the lookup, so a malformed key answers 404 like an unknown
    // one.
    HlsMirror *mirror = HlsMirrors::isKey(key) ? m_mirrors.find(key) : nullptr;
    if (!mirror)
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such mirror; start it again"));
    // Within the caller's cap like a start: a keep-alive must not hold more mirrors than starting could.
    if (!mirror->isHeldBy(caller.id) && m_mirrors.heldBy(caller.id) >= m_mirrors.settings().maxMirrorsPerUser)
        throw ApiError(429, QStringLiteral("too_many_mirrors"),
                       QStringLiteral("At most %1 mirrored stations at a time for one account")
                           .arg(m_mirrors.settings().maxMirrorsPerUser));
    mirror->keepAlive(caller.id);
    co_return Reply::noContent();
}

HlsMirror &LiveRadioRoutes::liveMirror(const ApiRequest &request) const
{
    const QString key = request.param(QStringLiteral("key"));
    HlsMirror *mirror = HlsMirrors::isKey(key) ? m_mirrors.find(key) : nullptr;
    // A mirror whose window is still empty has no segments to list, so it answers 404 like a
    // missing one.
    if (!mirror || mirror->window().isEmpty())
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such mirror"));
    return *mirror;
}

QString LiveRadioRoutes::segmentPrefix(const QString &key) const
{
    // The prefix is the public address followed by /api/radio/hls/, the key and a slash; the
    // playlist and segment names are appended to it.
    return m_publicUrl + QStringLiteral("/api/radio/hls/") + key + u'/';
}

QCoro::Task<Reply> LiveRadioRoutes::playlist(const ApiRequest &request)
{
    const HlsMirror &mirror = liveMirror(request);
    Reply reply{.status = 200, .contentType = playlistType, .body = mirror.window().render(segmentPrefix(mirror.key())),
                .headers = {{"Cache-Control", "no-cache"}}, .stream = {}};
    co_return reply;
}

QCoro::Task<Reply> LiveRadioRoutes::behindLive(const ApiRequest &request)
{
    const HlsMirror &mirror = liveMirror(request);
    // "back" defaults to 0 and may go up to a week (604800 seconds). It is then cut to the
    // window's length, so asking for 600 seconds of a 300-second window renders with 300.
    const int back = json::queryInteger(request, QStringLiteral("back"), 0, 0, 7 * 24 * 3600);
    const double clamped = qMin<double>(back, mirror.window().seconds());
    Reply reply{.status = 200, .contentType = playlistType,
                .body = mirror.window().render(segmentPrefix(mirror.key()), clamped),
                .headers = {{"Cache-Control", "no-cache"}}, .stream = {}};
    co_return reply;
}

QCoro::Task<Reply> LiveRadioRoutes::segment(const ApiRequest &request)
{
    // The name must be "seg", 1 to 15 digits and ".ts"; 15 digits always fit the qint64 that
    // toLongLong returns.
    static const QRegularExpression name(QStringLiteral("^seg([0-9]{1,15})\\.ts$"));
    const QString file = request.param(QStringLiteral("file"));
    const auto match = name.match(file);
    const QString key = request.param(QStringLiteral("key"));
    const HlsMirror *mirror = HlsMirrors::isKey(key) ? m_mirrors.find(key) : nullptr;
    // servesSegment decides by number whether the mirror still offers the segment, so a
    // well-formed name for a segment the mirror no longer serves answers 404.
    if (!match.hasMatch() || !mirror || !mirror->servesSegment(match.captured(1).toLongLong()))
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such segment"));
    QFile segmentFile(mirror->folder() + u'/' + file);
    // A file that cannot be opened answers the same 404 as an unknown segment.
    if (!segmentFile.open(QIODevice::ReadOnly))
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such segment"));
    // The body holds at most the first 16 MiB of the file.
    Reply reply{.status = 200, .contentType = "video/mp2t", .body = segmentFile.read(16 * 1024 * 1024),
                .headers = {{"Cache-Control", "no-cache"}}, .stream = {}};
    co_return reply;
}

} // namespace halcyra::server
