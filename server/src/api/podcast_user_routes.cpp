// Each user's subscriptions, episode positions and per-show progress.
#include "api/podcasts_routes.h"

#include "http/json_input.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <cmath>

namespace halcyra::server {

namespace {

// The client's time in one form (UTC, milliseconds, "Z"), so that comparing texts compares times.
QString clientTime(const QJsonObject &body)
{
    // The value is read with 64 passed as the length bound and then trimmed; any text Qt's
    // ISODateWithMs parser rejects becomes a 422.
    const QString text = json::requiredString(body, QStringLiteral("client_updated_at"), 64).trimmed();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        throw ApiError(422, QStringLiteral("invalid_field"), QStringLiteral("\"client_updated_at\" must be an ISO 8601 time"));
    // A time with no offset or "Z" parses as local time and is relabelled as UTC rather than
    // converted, so "10:00:00" is kept as 10:00 UTC whatever the server's zone.
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeZone(QTimeZone::utc());
    // A time that carries an offset is converted here, so "12:00:00+02:00" becomes
    // "10:00:00.000Z". The fixed width and the always-present milliseconds make string order match
    // time order for four-digit years.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// Only JSON numbers from 0 to 100 days (8,640,000 s) inclusive are accepted. A missing or
// non-numeric value reads as -1 and fails too. Fractions are truncated toward zero, so 12.9 gives
// 12.
qint64 wholeSeconds(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    const double number = value.toDouble(-1);
    if (!value.isDouble() || !(number >= 0 && number <= 100.0 * 24 * 3600))
        throw ApiError(422, QStringLiteral("invalid_field"), u'"' + key + QStringLiteral("\" must be a number of seconds"));
    return static_cast<qint64>(std::trunc(number));
}

// An unknown duration is written as JSON null rather than being left out, so clients always see
// the key.
QJsonObject positionJson(const EpisodePosition &p)
{
    return QJsonObject{{QStringLiteral("position_seconds"), p.positionSeconds},
                       {QStringLiteral("duration_seconds"), p.durationSeconds ? QJsonValue(*p.durationSeconds) : QJsonValue()},
                       {QStringLiteral("completed"), p.completed},
                       {QStringLiteral("client_updated_at"), p.clientUpdatedAt}};
}

} // namespace

// Lists the caller's subscribed shows. The store query runs on a pool worker, and each show is
// rendered with m_publicUrl once the result is back.
QCoro::Task<Reply> PodcastsRoutes::subscriptions(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const auto work = [id = user.id](Database &db) { return PodcastStore(db.handle()).subscriptions(id); };
    const QList<ShowRecord> shows = co_await m_sql.run(work);
    QJsonArray array;
    for (const ShowRecord &show : shows)
        array.append(show.toJson(m_publicUrl));
    co_return Reply::json(array);
}

// The show id comes from the body and is checked through knownShow, so an unknown id is a 404
// before anything is written. The reply echoes the show record.
QCoro::Task<Reply> PodcastsRoutes::subscribe(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const QString showId = json::requiredString(json::bodyObject(request), QStringLiteral("show_id"), 64);
    const ShowRecord show = co_await knownShow(showId);
    const auto work = [userId = user.id, id = show.showId](Database &db) { PodcastStore(db.handle()).subscribe(userId, id); };
    co_await m_sql.run(work);
    co_return Reply::json(show.toJson(m_publicUrl));
}

// Unlike subscribe, there is no knownShow check here: the raw path parameter goes straight to the
// store.
QCoro::Task<Reply> PodcastsRoutes::unsubscribe(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const auto work = [userId = user.id, id = request.param(QStringLiteral("show_id"))](Database &db) {
        PodcastStore(db.handle()).unsubscribe(userId, id);
    };
    co_await m_sql.run(work);
    co_return Reply::noContent(); // also when there was no such subscription: the outcome is the same
}

// An unknown show is a 404. Otherwise the store's per-episode entries are passed through unchanged
// as a JSON array, which is empty when nothing is saved.
QCoro::Task<Reply> PodcastsRoutes::progress(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const QString showId = request.param(QStringLiteral("show_id"));
    const ShowRecord show = co_await knownShow(showId);
    const auto work = [userId = user.id, id = show.showId](Database &db) { return PodcastStore(db.handle()).progress(userId, id); };
    const QList<QJsonObject> entries = co_await m_sql.run(work);
    QJsonArray array;
    for (const QJsonObject &entry : entries)
        array.append(entry);
    co_return Reply::json(array);
}

// The whole body is validated before any database work, so malformed input is a 422 without a
// query.
QCoro::Task<Reply> PodcastsRoutes::putPosition(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const QString episodeId = request.param(QStringLiteral("episode_id"));
    const QJsonObject body = json::bodyObject(request);
    // position_seconds and client_updated_at are required; duration starts unknown and completed
    // starts false.
    EpisodePosition position{.positionSeconds = wholeSeconds(body, QStringLiteral("position_seconds")),
                             .durationSeconds = std::nullopt,
                             .completed = false,
                             .clientUpdatedAt = clientTime(body)};
    // An absent or null duration_seconds leaves the duration unknown; any other value must pass
    // wholeSeconds.
    if (!body.value(QStringLiteral("duration_seconds")).isUndefined() && !body.value(QStringLiteral("duration_seconds")).isNull())
        position.durationSeconds = wholeSeconds(body, QStringLiteral("duration_seconds"));
    // completed is optional, but once present it must be a boolean.
    if (body.contains(QStringLiteral("completed")))
        position.completed = json::requiredBool(body, QStringLiteral("completed"));
    const auto work = [userId = user.id, episodeId, position](Database &db) -> std::optional<EpisodePosition> {
        PodcastStore store(db.handle());
        // An id longer than 64 characters counts as unknown without a query. Otherwise the
        // episode's show is looked up so that putPosition receives it along with the position.
        const std::optional<QString> showId = episodeId.size() <= 64 ? store.showOfEpisode(episodeId) : std::nullopt;
        if (!showId)
            return std::nullopt;
        store.putPosition(userId, episodeId, *showId, position);
        // The position is read back from the store instead of echoing the request, so the reply
        // reflects whatever putPosition actually kept.
        return store.position(userId, episodeId);
    };
    const std::optional<EpisodePosition> stored = co_await m_sql.run(work);
    // An empty result from the work means only that the episode was unknown.
    if (!stored)
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such episode"));
    co_return Reply::json(positionJson(*stored));
}

// No episode lookup is done here, so a single 404 covers both an unknown episode and a known
// episode with no saved position.
QCoro::Task<Reply> PodcastsRoutes::getPosition(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const auto work = [userId = user.id, id = request.param(QStringLiteral("episode_id"))](Database &db) {
        return PodcastStore(db.handle()).position(userId, id);
    };
    const std::optional<EpisodePosition> stored = co_await m_sql.run(work);
    if (!stored)
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No position saved for this episode"));
    co_return Reply::json(positionJson(*stored));
}

} // namespace halcyra::server
