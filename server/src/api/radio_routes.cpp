/*
 * Answers the station directory endpoints. Each handler first checks m_upstream: when it is set,
 * the request is forwarded with its path and paging rebuilt from validated values; when it is
 * null, the request is answered from the local StationStore through SqlPool. Local station lists
 * are serialised to JSON bytes inside the pool task, so the coroutine only wraps bytes in a Reply.
 * Two caches sit in front of the store, both tagged with the catalogue version: m_searches for
 * search pages and the CountsCache pair for tags and countries. click takes from m_clicks before
 * either path.
 */
#include "api/radio_routes.h"

#include "directory/station_json_writer.h"
#include "http/json_input.h"

namespace halcyra::server {

namespace {

struct Page {
    int limit;
    int offset;
};

// limit defaults to 100 with bounds 0 and maxLimit (500); offset defaults to 0 with bounds 0 and
// maxOffset (1,000,000).
Page pageOf(const ApiRequest &request)
{
    return Page{json::queryInteger(request, QStringLiteral("limit"), RadioRoutes::defaultLimit, 0, RadioRoutes::maxLimit),
                json::queryInteger(request, QStringLiteral("offset"), 0, 0, RadioRoutes::maxOffset)};
}

// Upstream receives these checked numbers, never the client's raw query text.
QUrlQuery pageQuery(const Page &page)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QString::number(page.limit));
    query.addQueryItem(QStringLiteral("offset"), QString::number(page.offset));
    return query;
}

// Made on the database worker that read the stations, so the event loop only sends bytes.
QByteArray stationList(const QList<StationRecord> &stations, const QString &publicUrl)
{
    // Each station is rewritten with withAddressesBelow(publicUrl) before serialising, so stations
    // stored with paths on this service come out as full addresses.
    QList<StationRecord> answered;
    answered.reserve(stations.size());
    for (const StationRecord &station : stations)
        answered << station.withAddressesBelow(publicUrl);
    return stationArrayJson(answered);
}

// Wraps bytes that are already serialised in a 200 JSON reply. Reply::json would need a JSON
// object or array, which would mean parsing the bytes again.
Reply jsonBody(QByteArray body)
{
    return Reply{.status = 200, .contentType = "application/json", .body = std::move(body), .headers = {}, .stream = {}};
}

// Each NamedCount becomes {"name", "stationcount"}.
Reply countList(const QList<NamedCount> &counts)
{
    QJsonArray array;
    for (const NamedCount &entry : counts)
        array.append(QJsonObject{{QStringLiteral("name"), entry.name}, {QStringLiteral("stationcount"), entry.stationCount}});
    return Reply::json(array);
}

// Percent-encodes one path segment for the upstream path, so the tag "rock/pop" is sent as
// "rock%2Fpop" and stays one segment.
QString encoded(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

} // namespace

// The third limiter argument is half the per-minute rate, never below 1: 60 gives 30, and 1 or 0
// give 1. The search cache gets the byte budget and a 5000 ms age.
RadioRoutes::RadioRoutes(SqlPool &sql, DirectoryUpstream *upstream, int clicksPerMinute, qsizetype searchCacheBytes)
    : m_sql(sql)
    , m_searches(searchCacheBytes, searchCacheAgeMs)
    , m_upstream(upstream)
    , m_clicks(QStringLiteral("station clicks"), clicksPerMinute, qMax(1, clicksPerMinute / 2))
{
}

void RadioRoutes::addTo(Router &router)
{
    router.add("GET", QStringLiteral("/api/radio/stations/bytag/{tag}"), [this](const ApiRequest &r) { return byTag(r); });
    router.add("GET", QStringLiteral("/api/radio/stations/bycountry/{country}"),
               [this](const ApiRequest &r) { return byCountry(r); });
    router.add("GET", QStringLiteral("/api/radio/tags"), [this](const ApiRequest &r) { return tags(r); });
    router.add("GET", QStringLiteral("/api/radio/countries"), [this](const ApiRequest &r) { return countries(r); });
    // top serves both rankings, with the flag choosing clicks (true) or votes (false).
    router.add("GET", QStringLiteral("/api/radio/stations/topclick/{count}"),
               [this](const ApiRequest &r) { return top(r, true); });
    router.add("GET", QStringLiteral("/api/radio/stations/topvote/{count}"),
               [this](const ApiRequest &r) { return top(r, false); });
    router.add("GET", QStringLiteral("/api/radio/stations/search"), [this](const ApiRequest &r) { return search(r); });
    router.add("GET", QStringLiteral("/api/radio/stations/{id}/similar"), [this](const ApiRequest &r) { return similar(r); });
    router.add("POST", QStringLiteral("/api/radio/station/{id}/click"), [this](const ApiRequest &r) { return click(r); });
}

QCoro::Task<Reply> RadioRoutes::byTag(const ApiRequest &request)
{
    const Page page = pageOf(request);
    const QString tag = request.param(QStringLiteral("tag"));
    // The upstream reply is returned as it comes; only the encoded tag and the paging are
    // forwarded.
    if (m_upstream)
        co_return co_await m_upstream->stations(u"/stations/bytag/" + encoded(tag), pageQuery(page));
    // m_publicUrl is copied into the lambda because it is read on a pool worker.
    const auto work = [tag, page, base = m_publicUrl](Database &db) {
        return stationList(StationStore(db.handle()).byTag(tag, page.limit, page.offset), base);
    };
    co_return jsonBody(co_await m_sql.run(work));
}

QCoro::Task<Reply> RadioRoutes::byCountry(const ApiRequest &request)
{
    const Page page = pageOf(request);
    const QString country = request.param(QStringLiteral("country"));
    if (m_upstream)
        co_return co_await m_upstream->stations(u"/stations/bycountry/" + encoded(country), pageQuery(page));
    const auto work = [country, page, base = m_publicUrl](Database &db) {
        return stationList(StationStore(db.handle()).byCountry(country, page.limit, page.offset), base);
    };
    co_return jsonBody(co_await m_sql.run(work));
}

QCoro::Task<Reply> RadioRoutes::tags(const ApiRequest &)
{
    if (m_upstream)
        co_return co_await m_upstream->namedCounts(QStringLiteral("/tags"));
    co_return co_await cachedCounts(true);
}

QCoro::Task<Reply> RadioRoutes::countries(const ApiRequest &)
{
    if (m_upstream)
        co_return co_await m_upstream->namedCounts(QStringLiteral("/countries"));
    co_return co_await cachedCounts(false);
}

QCoro::Task<Reply> RadioRoutes::top(const ApiRequest &request, bool byClicks)
{
    bool ok = false;
    // The count must parse as an int from 1 to 500, so "0", "abc" and "501" are all 400.
    const int count = request.param(QStringLiteral("count")).toInt(&ok);
    if (!ok || count < 1 || count > maxLimit)
        throw ApiError(400, QStringLiteral("invalid_path"), QStringLiteral("Count must be from 1 to %1").arg(maxLimit));
    if (m_upstream) {
        const QString path = (byClicks ? u"/stations/topclick/" : u"/stations/topvote/") + QString::number(count);
        // The upstream top lists are sent with no paging query; the count sits in the path.
        co_return co_await m_upstream->stations(path, {});
    }
    const auto work = [byClicks, count, base = m_publicUrl](Database &db) {
        StationStore stations(db.handle());
        return stationList(byClicks ? stations.topByClicks(count) : stations.topByVotes(count), base);
    };
    co_return jsonBody(co_await m_sql.run(work));
}

QCoro::Task<Reply> RadioRoutes::search(const ApiRequest &request)
{
    const Page page = pageOf(request);
    // The length check uses the untrimmed text, so leading and trailing spaces count toward the
    // 200 here, unlike podcast search.
    const QString text = request.queryValue(QStringLiteral("q"));
    if (text.size() > 200)
        throw ApiError(400, QStringLiteral("invalid_query"), QStringLiteral("\"q\" is longer than 200 characters"));
    if (m_upstream) {
        QUrlQuery query = pageQuery(page);
        // Blank text sends only paging, with no name item.
        if (!text.trimmed().isEmpty())
            query.addQueryItem(QStringLiteral("name"), text.trimmed());
        co_return co_await m_upstream->stations(QStringLiteral("/stations/search"), query);
    }
    // Cache entries are keyed by the needle, limit and offset, so two texts that give the same
    // needle share entries.
    const QString needle = StationStore::searchNeedle(text);
    // A hit is answered without touching the database.
    if (std::optional<QByteArray> cached = m_searches.find(needle, page.limit, page.offset))
        co_return jsonBody(std::move(*cached));
    struct Answer {
        qint64 version;
        QByteArray body;
    };
    const auto work = [needle, page, base = m_publicUrl](Database &db) {
        StationStore stations(db.handle());
        // The version is read in the same task as the search, so the stored answer is tagged with
        // the catalogue version it was built from.
        const qint64 version = stations.catalogueVersion();
        return Answer{version, stationList(stations.search(needle, page.limit, page.offset), base)};
    };
    Answer answer = co_await m_sql.run(work);
    // Stored after the await on the event loop, with the version from the worker.
    m_searches.store(needle, page.limit, page.offset, answer.version, answer.body);
    co_return jsonBody(std::move(answer.body));
}

QCoro::Task<Reply> RadioRoutes::similar(const ApiRequest &request)
{
    const Page page = pageOf(request);
    const QString id = request.param(QStringLiteral("id"));
    if (m_upstream)
        co_return co_await m_upstream->similar(id, page.limit, page.offset);
    // nullopt means the store does not know the station, which is not the same as a known station
    // with no similar ones (an empty list).
    const auto work = [id, page, base = m_publicUrl](Database &db) -> std::optional<QByteArray> {
        const auto stations = StationStore(db.handle()).similar(id, page.limit, page.offset);
        if (!stations)
            return std::nullopt;
        return stationList(*stations, base);
    };
    const std::optional<QByteArray> body = co_await m_sql.run(work);
    // A station the directory does not know (a listener's own station) has no similar
    // stations; that is an empty list, not an error the detail screen would show.
    if (!body)
        co_return Reply::json(QJsonArray());
    co_return jsonBody(*body);
}

QCoro::Task<Reply> RadioRoutes::click(const ApiRequest &request)
{
    // take runs before the id is read or the upstream path is chosen, so every click request
    // counts, including those for unknown stations.
    m_clicks.take(request.remote);
    const QString id = request.param(QStringLiteral("id"));
    if (m_upstream)
        co_return co_await m_upstream->click(id);
    const auto work = [id](Database &db) { return StationStore(db.handle()).registerClick(id); };
    // registerClick gives no value for an unknown id, which becomes a 404; otherwise it gives the
    // new click count.
    const auto clicks = co_await m_sql.run(work);
    if (!clicks)
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("Unknown station"));
    co_return Reply::json(QJsonObject{{QStringLiteral("ok"), true},
                                      {QStringLiteral("stationuuid"), id},
                                      {QStringLiteral("clickcount"), *clicks}});
}

// One method serves both caches, and tags picks which one. The cached version is sent into the
// pool task; when the catalogue version still matches, the task skips the list query and returns
// no counts.
QCoro::Task<Reply> RadioRoutes::cachedCounts(bool tags)
{
    struct Answer {
        qint64 version;
        std::optional<QList<NamedCount>> counts; // none: the cached answer is still current
    };
    const qint64 known = (tags ? m_tags : m_countries).version;
    const auto work = [tags, known](Database &db) {
        StationStore stations(db.handle());
        const qint64 version = stations.catalogueVersion();
        if (version == known)
            return Answer{version, std::nullopt};
        return Answer{version, tags ? stations.tags() : stations.countries()};
    };
    const Answer answer = co_await m_sql.run(work);
    // The cache reference is taken after the await, and it points at the same member chosen before
    // it.
    CountsCache &cache = tags ? m_tags : m_countries;
    if (answer.counts) {
        cache.version = answer.version;
        // The list is serialised once per catalogue version; later calls send the stored bytes.
        cache.body = countList(*answer.counts).body;
    }
    // When no counts came back, the bytes already cached are sent unchanged.
    co_return Reply{.status = 200, .contentType = "application/json", .body = cache.body, .headers = {}, .stream = {}};
}

} // namespace halcyra::server
