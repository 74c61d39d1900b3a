/*
 * Builds and sends the service's podcast requests on top of ApiBase. Each method composes a path
 * under /api/podcasts, with ids encoded as single segments, adds paging or the session through
 * uri, and awaits one request. Lists go through decodeList, while object answers go through check
 * and then a JSON parse, either in sendForObject or inline. Request bodies are built as ordered
 * JSON text so that keys reach the service in a fixed order, and the now-playing body splices in
 * an item object that the caller supplies.
 */
#include "podcast_api.h"

#include "radio_api.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "models/podcast_json.h"

#include <QJsonDocument>

namespace halcyra {

namespace {
const QString podcastsPath = QStringLiteral("/api/podcasts");

// The paging pair shared by shows and episodes, with limit before offset.
QueryParameters podcastPage(int limit, int offset)
{
    return {{QStringLiteral("limit"), QString::number(limit)}, {QStringLiteral("offset"), QString::number(offset)}};
}

// Ids come from the service and from stored files: encoded as one segment, so that none
// can reach another endpoint.
QString idSegment(const QString &id)
{
    return u'/' + RadioApi::pathComponent(id);
}

QString episodePositionPath(const QString &episodeId)
{
    return podcastsPath + QStringLiteral("/episodes") + idSegment(episodeId) + QStringLiteral("/position");
}
} // namespace

PodcastApi::PodcastApi(QString baseAddress, std::shared_ptr<HttpClient> http, Timeout timeout)
    : ApiBase(std::move(baseAddress), std::move(http), timeout)
{
}

// The response goes through check before its body is parsed as a JSON object; a timeout given here
// is passed on to send for this request only.
QCoro::Task<QJsonObject> PodcastApi::sendForObject(QByteArray method, QUrl address, std::optional<QString> body,
                                                   Timeout timeout) const
{
    const HttpResponse response = co_await send(std::move(method), std::move(address), std::move(body), timeout);
    check(response);
    co_return json::parseObject(response.body);
}

// Same as sendForObject, but the body of a successful reply is ignored.
QCoro::Task<> PodcastApi::sendForNothing(QByteArray method, QUrl address, std::optional<QString> body) const
{
    const HttpResponse response = co_await send(std::move(method), std::move(address), std::move(body));
    check(response);
}

QCoro::Task<QList<Podcast>> PodcastApi::subscriptions(Session session) const
{
    const HttpResponse response = co_await get(uri(podcastsPath + QStringLiteral("/subscriptions"), {}, session));
    co_return decodeList<Podcast>(response, &Podcast::fromJson);
}

QCoro::Task<> PodcastApi::subscribe(QString showId, Session session) const
{
    // The body is {"show_id":…} as text; send takes the body as a QString, hence the conversion
    // back from UTF-8.
    const QByteArray body = orderedJsonText({{QStringLiteral("show_id"), showId}});
    co_await sendForNothing("POST", uri(podcastsPath + QStringLiteral("/subscriptions"), {}, session),
                            QString::fromUtf8(body));
}

QCoro::Task<> PodcastApi::unsubscribe(QString showId, Session session) const
{
    // Unsubscribing names the show by a path segment rather than a body, e.g. DELETE
    // /api/podcasts/subscriptions/<encoded id>.
    const QUrl address = uri(podcastsPath + QStringLiteral("/subscriptions") + idSegment(showId), {}, session);
    co_await sendForNothing("DELETE", address);
}

QCoro::Task<QList<Podcast>> PodcastApi::shows(int limit, int offset, std::optional<QString> q) const
{
    QueryParameters query = podcastPage(limit, offset);
    // A missing or empty q leaves the listing unfiltered, with only limit and offset sent.
    if (q && !q->isEmpty())
        query.append({QStringLiteral("q"), *q});
    const HttpResponse response = co_await get(uri(podcastsPath + QStringLiteral("/shows"), query));
    co_return decodeList<Podcast>(response, &Podcast::fromJson);
}

QCoro::Task<QList<PodcastEpisode>> PodcastApi::episodes(QString showId, int limit, int offset) const
{
    const QString path = podcastsPath + QStringLiteral("/shows") + idSegment(showId) + QStringLiteral("/episodes");
    const HttpResponse response = co_await get(uri(path, podcastPage(limit, offset)));
    co_return decodeList<PodcastEpisode>(response, &PodcastEpisode::fromJson);
}

QCoro::Task<QList<EpisodeProgress>> PodcastApi::progress(QString showId, Session session) const
{
    const QString path = podcastsPath + QStringLiteral("/shows") + idSegment(showId) + QStringLiteral("/progress");
    const HttpResponse response = co_await get(uri(path, {}, session));
    co_return decodeList<EpisodeProgress>(response, &EpisodeProgress::fromJson);
}

QCoro::Task<QList<Podcast>> PodcastApi::discover(QString q) const
{
    if (q.isEmpty())
        co_return QList<Podcast>();
    // The limit is fixed at 50 results, and no offset is sent.
    const QueryParameters query{{QStringLiteral("q"), q}, {QStringLiteral("limit"), QStringLiteral("50")}};
    const HttpResponse response = co_await get(uri(podcastsPath + QStringLiteral("/discover"), query));
    co_return decodeList<Podcast>(response, &Podcast::fromJson);
}

QCoro::Task<Podcast> PodcastApi::addFeed(QString feedUrl, Session session, QString source) const
{
    // source is sent as given; the service's answer is parsed into the added Podcast.
    const QByteArray body = orderedJsonText({{QStringLiteral("feed_url"), feedUrl}, {QStringLiteral("source"), source}});
    const QJsonObject added = co_await sendForObject("POST", uri(podcastsPath + QStringLiteral("/feeds"), {}, session),
                                                     QString::fromUtf8(body));
    co_return Podcast::fromJson(added);
}

QCoro::Task<QJsonObject> PodcastApi::importOpml(QString opml, Session session) const
{
    const QByteArray body = orderedJsonText({{QStringLiteral("opml"), opml}});
    // opmlImportTimeLimit is converted to milliseconds for send; this is the only call here that
    // overrides the default time limit.
    co_return co_await sendForObject("POST", uri(podcastsPath + QStringLiteral("/import-opml"), {}, session),
                                     QString::fromUtf8(body), std::chrono::milliseconds(opmlImportTimeLimit));
}

QByteArray PodcastApi::positionBody(const EpisodePositionUpdate &update)
{
    // Without durationSeconds the body is e.g.
    // {"position_seconds":90,"completed":false,"client_updated_at":…}; with it, duration_seconds
    // sits between position_seconds and completed.
    OrderedFields fields{{QStringLiteral("position_seconds"), update.positionSeconds}};
    if (update.durationSeconds)
        fields.append({QStringLiteral("duration_seconds"), *update.durationSeconds});
    fields.append({QStringLiteral("completed"), update.completed});
    fields.append({QStringLiteral("client_updated_at"), dateValue(update.clientUpdatedAt)});
    return orderedJsonText(fields);
}

QCoro::Task<> PodcastApi::putPosition(QString episodeId, Session session, const EpisodePositionUpdate &update) const
{
    const QString body = QString::fromUtf8(positionBody(update));
    co_await sendForNothing("PUT", uri(episodePositionPath(episodeId), {}, session), body);
}

// The reply is checked and parsed the same way as in sendForObject, but over a GET.
QCoro::Task<QJsonObject> PodcastApi::getPosition(QString episodeId, Session session) const
{
    const HttpResponse response = co_await get(uri(episodePositionPath(episodeId), {}, session));
    check(response);
    co_return json::parseObject(response.body);
}

QByteArray PodcastApi::nowPlayingBody(const NowPlayingReport &report)
{
    // The item is spliced in as text, so that its own keys keep their order.
    if (!QJsonDocument::fromJson(report.item).isObject())
        throw ArgumentError(QStringLiteral("The now-playing item is not a JSON object"));
    const QByteArray rest = orderedJsonText({
        {QStringLiteral("position_seconds"), report.positionSeconds},
        {QStringLiteral("is_playing"), report.isPlaying},
        {QStringLiteral("device_id"), report.deviceId},
        {QStringLiteral("device_name"), report.deviceName},
    });
    // rest is an object text, so dropping its opening brace and prefixing the item gives
    // {"item":{…},"position_seconds":…,"device_name":…}. Trimming keeps whitespace around the item
    // out of the body.
    return "{\"item\":" + report.item.trimmed() + ',' + rest.mid(1);
}

QCoro::Task<> PodcastApi::putNowPlaying(const NowPlayingReport &report, Session session) const
{
    const QString body = QString::fromUtf8(nowPlayingBody(report));
    co_await sendForNothing("PUT", uri(podcastsPath + QStringLiteral("/now-playing"), {}, session), body);
}

QCoro::Task<QJsonObject> PodcastApi::getNowPlaying(Session session) const
{
    const HttpResponse response = co_await get(uri(podcastsPath + QStringLiteral("/now-playing"), {}, session));
    check(response);
    co_return json::parseObject(response.body);
}

QByteArray podcastNowPlayingItem(const PodcastEpisode &episode, const Podcast &show)
{
    // The object is pieced together as text, so the episode and the show keep the key order their
    // toJson produces; both must return object text for the result to be valid JSON.
    return "{\"type\":\"podcast\",\"episode\":" + episode.toJson() + ",\"show\":" + show.toJson() + '}';
}

} // namespace halcyra
