/*
 * Serves the public podcast catalogue, discovery, feed adding and OPML import, and registers these
 * together with the per-user podcast handlers on a Router. Every handler is a coroutine on the
 * event loop. Database work is a lambda given to SqlPool::run, and the lambda captures by value
 * what it needs. The rows that come back are turned into JSON with m_publicUrl. knownShow is the
 * shared check that turns an unknown or over-long show id into a 404 before any other work. Feed
 * fetching goes through PodcastCatalogue, search through PodcastIndex, and OPML parsing runs
 * through offThread.
 */
#include "api/podcasts_routes.h"

#include "http/json_input.h"
#include "podcasts/feed_parser.h"
#include "util/off_thread.h"

#include <QJsonArray>

namespace halcyra::server {

PodcastsRoutes::PodcastsRoutes(Authenticator &auth, SqlPool &sql, PodcastCatalogue &catalogue, PodcastIndex &index)
    : m_auth(auth)
    , m_sql(sql)
    , m_catalogue(catalogue)
    , m_index(index)
{
}

// route wraps a member-function pointer in a lambda that captures this, so this object must
// outlive the router. Only the OPML import overrides the default body limit, with opmlMaxBodyBytes
// (4 MiB).
void PodcastsRoutes::addTo(Router &router)
{
    const auto route = [this, &router](const QByteArray &method, const QString &path, auto member,
                                       qsizetype maxBody = Router::defaultMaxBodyBytes) {
        router.add(method, path, [this, member](const ApiRequest &r) { return (this->*member)(r); }, maxBody);
    };
    route("GET", QStringLiteral("/api/podcasts/shows"), &PodcastsRoutes::shows);
    route("GET", QStringLiteral("/api/podcasts/shows/{show_id}/episodes"), &PodcastsRoutes::episodes);
    route("GET", QStringLiteral("/api/podcasts/shows/{show_id}/progress"), &PodcastsRoutes::progress);
    route("GET", QStringLiteral("/api/podcasts/discover"), &PodcastsRoutes::discover);
    route("POST", QStringLiteral("/api/podcasts/feeds"), &PodcastsRoutes::addFeed);
    route("POST", QStringLiteral("/api/podcasts/import-opml"), &PodcastsRoutes::importOpml, opmlMaxBodyBytes);
    route("GET", QStringLiteral("/api/podcasts/subscriptions"), &PodcastsRoutes::subscriptions);
    route("POST", QStringLiteral("/api/podcasts/subscriptions"), &PodcastsRoutes::subscribe);
    route("DELETE", QStringLiteral("/api/podcasts/subscriptions/{show_id}"), &PodcastsRoutes::unsubscribe);
    // PUT and GET share this path and are told apart by method alone.
    route("PUT", QStringLiteral("/api/podcasts/episodes/{episode_id}/position"), &PodcastsRoutes::putPosition);
    route("GET", QStringLiteral("/api/podcasts/episodes/{episode_id}/position"), &PodcastsRoutes::getPosition);
}

// showId is taken by value, so the coroutine frame holds its own copy across the suspension. Ids
// over 64 characters skip the query entirely and end as the same 404 as an unknown id.
QCoro::Task<ShowRecord> PodcastsRoutes::knownShow(QString showId)
{
    const auto work = [showId](Database &db) { return PodcastStore(db.handle()).show(showId); };
    std::optional<ShowRecord> show;
    if (showId.size() <= 64)
        show = co_await m_sql.run(work);
    if (!show)
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such show"));
    co_return *show;
}

QCoro::Task<Reply> PodcastsRoutes::shows(const ApiRequest &request)
{
    // The default 50 and the bounds 0 and 500 are passed to queryInteger; offset gets bounds 0 and
    // 1,000,000.
    const int limit = json::queryInteger(request, QStringLiteral("limit"), 50, 0, 500);
    const int offset = json::queryInteger(request, QStringLiteral("offset"), 0, 0, 1000000);
    // q is trimmed before the length check, so surrounding spaces do not count toward the 200
    // characters.
    const QString q = request.queryValue(QStringLiteral("q")).trimmed();
    if (q.size() > 200)
        throw ApiError(400, QStringLiteral("invalid_query"), QStringLiteral("\"q\" is longer than 200 characters"));
    const auto work = [q, limit, offset](Database &db) { return PodcastStore(db.handle()).shows(q, limit, offset); };
    const QList<ShowRecord> found = co_await m_sql.run(work);
    QJsonArray array;
    for (const ShowRecord &show : found)
        array.append(show.toJson(m_publicUrl));
    co_return Reply::json(array);
}

QCoro::Task<Reply> PodcastsRoutes::episodes(const ApiRequest &request)
{
    const int limit = json::queryInteger(request, QStringLiteral("limit"), 50, 0, 500);
    const int offset = json::queryInteger(request, QStringLiteral("offset"), 0, 0, 1000000);
    const QString showId = request.param(QStringLiteral("show_id"));
    // The show's existence is checked first, so an unknown show is a 404 rather than an empty
    // list.
    const ShowRecord show = co_await knownShow(showId);
    const auto work = [id = show.showId, limit, offset](Database &db) { return PodcastStore(db.handle()).episodes(id, limit, offset); };
    const QList<QJsonObject> found = co_await m_sql.run(work);
    QJsonArray array;
    for (const QJsonObject &episode : found)
        array.append(episodeBelow(episode, m_publicUrl));
    co_return Reply::json(array);
}

QCoro::Task<Reply> PodcastsRoutes::discover(const ApiRequest &request)
{
    const QString q = request.queryValue(QStringLiteral("q")).trimmed();
    const int limit = json::queryInteger(request, QStringLiteral("limit"), 50, 1, 200);
    // An empty or over-long query, or an index that is not configured, yields an empty array
    // instead of an error. Compare shows, which answers 400 to a long q.
    if (q.isEmpty() || q.size() > 200 || !m_index.configured())
        co_return Reply::json(QJsonArray());
    const QJsonArray found = co_await m_index.search(q, limit);
    QList<QString> feeds;
    for (const QJsonValue &show : found)
        feeds << normalisedFeedUrl(show.toObject().value(QStringLiteral("feed_url")).toString());
    // All feed lookups run in one pool task rather than one task per result.
    const auto known = [feeds](Database &db) {
        QList<bool> inCatalogue;
        PodcastStore store(db.handle());
        for (const QString &feed : feeds)
            inCatalogue << (!feed.isEmpty() && store.showByFeed(feed).has_value());
        return inCatalogue;
    };
    const QList<bool> inCatalogue = co_await m_sql.run(known);
    QJsonArray fresh; // only shows the catalogue does not hold yet
    // Example: with three results of which the second is already stored, inCatalogue is [false,
    // true, false] and the reply holds the first and third.
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (!inCatalogue.at(i))
            fresh.append(found.at(i));
    }
    co_return Reply::json(fresh);
}

QCoro::Task<Reply> PodcastsRoutes::addFeed(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const QJsonObject body = json::bodyObject(request);
    const QString feedUrl = json::requiredString(body, QStringLiteral("feed_url"), 2048);
    const QString source = json::optionalString(body, QStringLiteral("source"), 20);
    // An empty source is stored as "user"; "user" and "index" pass unchanged; anything else is a
    // 422.
    if (!source.isEmpty() && source != u"user" && source != u"index")
        throw ApiError(422, QStringLiteral("invalid_field"), QStringLiteral("\"source\" must be \"user\" or \"index\""));
    const QString storedSource = source.isEmpty() ? QStringLiteral("user") : source;
    QCoro::Task<ShowRecord> adding = m_catalogue.addFeed(feedUrl, storedSource, user.id);
    const ShowRecord show = co_await adding;
    // Adding a show is asking for it: the adder is subscribed.
    const auto subscribe = [userId = user.id, id = show.showId](Database &db) { PodcastStore(db.handle()).subscribe(userId, id); };
    // The subscription is written only after addFeed has returned a show; if addFeed throws,
    // nothing is subscribed.
    co_await m_sql.run(subscribe);
    co_return Reply::json(show.toJson(m_publicUrl));
}

QCoro::Task<Reply> PodcastsRoutes::importOpml(const ApiRequest &request)
{
    const UserRecord user = co_await m_auth.requireUser(request);
    const QJsonObject body = json::bodyObject(request);
    const QString opml = json::requiredString(body, QStringLiteral("opml"), opmlMaxBodyBytes);
    // The text is converted to UTF-8 and held in the lambda, so parsing on another thread works on
    // its own copy. FeedError becomes a 422 that carries the parser's message.
    const auto parse = [document = opml.toUtf8()] {
        try {
            return parseOpml(document);
        } catch (const FeedError &error) {
            throw ApiError(422, QStringLiteral("invalid_opml"), QStringLiteral("Not a readable OPML document: ")
                                                                    + QString::fromUtf8(error.what()));
        }
    };
    const QList<QString> feeds = co_await offThread(parse);
    // The reply carries only the two counts from importFeeds, not the shows.
    const PodcastCatalogue::ImportCounts counts = co_await m_catalogue.importFeeds(feeds, user.id);
    co_return Reply::json(QJsonObject{{QStringLiteral("added"), counts.added}, {QStringLiteral("failed"), counts.failed}});
}

} // namespace halcyra::server
