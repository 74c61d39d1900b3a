/*
 * Serves in-memory demo podcasts under /demo/podcasts: an RSS feed, a generated SVG cover and MP3
 * episodes that honour byte ranges. Each handler first resolves the slug through podcastOf, which
 * throws a 404 for an unknown slug.
 */
#include "api/demo_podcast_routes.h"

#include "recordings/byte_range.h"

namespace halcyra::server {

DemoPodcastRoutes::DemoPodcastRoutes(const DemoPodcasts &podcasts)
    : m_podcasts(podcasts)
{
}

void DemoPodcastRoutes::addTo(Router &router)
{
    router.add("GET", QStringLiteral("/demo/podcasts/{slug}/feed.xml"), [this](const ApiRequest &r) { return feed(r); });
    router.add("GET", QStringLiteral("/demo/podcasts/{slug}/cover.svg"), [this](const ApiRequest &r) { return cover(r); });
    router.add("GET", QStringLiteral("/demo/podcasts/{slug}/episodes/{file}"), [this](const ApiRequest &r) { return episode(r); });
}

const DemoPodcast &DemoPodcastRoutes::podcastOf(const ApiRequest &request) const
{
    const DemoPodcast *podcast = m_podcasts.find(request.param(QStringLiteral("slug")));
    if (!podcast)
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such demo podcast"));
    return *podcast;
}

QCoro::Task<Reply> DemoPodcastRoutes::feed(const ApiRequest &request)
{
    const DemoPodcast &podcast = podcastOf(request);
    // The feed document is built from m_publicUrl on every request.
    Reply reply{.status = 200, .contentType = "application/rss+xml; charset=utf-8",
                .body = podcast.feedDocument(m_publicUrl), .headers = {}, .stream = {}};
    reply.headers = {{"Cache-Control", "max-age=300"}};
    co_return reply;
}

QCoro::Task<Reply> DemoPodcastRoutes::cover(const ApiRequest &request)
{
    const DemoPodcast &podcast = podcastOf(request);
    // The cover shows the title's first letter in upper case; an empty title leaves the text
    // element empty.
    const QString initial = podcast.title.left(1).toUpper();
    // The colour and the initial are HTML-escaped because they are placed into SVG attribute and
    // text content.
    const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\">"
                                       "<rect width=\"256\" height=\"256\" rx=\"24\" fill=\"%1\"/>"
                                       "<text x=\"128\" y=\"165\" font-size=\"120\" text-anchor=\"middle\" "
                                       "font-family=\"sans-serif\" fill=\"#ffffff\">%2</text></svg>")
                            .arg(podcast.color.toHtmlEscaped(), initial.toHtmlEscaped());
    Reply reply{.status = 200, .contentType = "image/svg+xml", .body = svg.toUtf8(), .headers = {}, .stream = {}};
    reply.headers = {{"Cache-Control", "max-age=86400"}};
    co_return reply;
}

QCoro::Task<Reply> DemoPodcastRoutes::episode(const ApiRequest &request)
{
    const DemoPodcast &podcast = podcastOf(request);
    const QString file = request.param(QStringLiteral("file"));
    bool numeric = false;
    const qsizetype index = file.endsWith(QStringLiteral(".mp3")) ? file.chopped(4).toLongLong(&numeric) : -1;
    // A name that does not end in .mp3 keeps numeric false. Rebuilding the name from the parsed
    // number rejects forms such as "01.mp3", which parses to 1 but differs from "1.mp3".
    if (!numeric || index < 0 || index >= podcast.episodes.size() || file != QStringLiteral("%1.mp3").arg(index))
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such demo episode"));
    const QByteArray &audio = podcast.episodes.at(index).audio;
    const ByteRange range = ByteRange::parse(request.header("range"), audio.size());
    if (range.kind == ByteRange::Kind::unsatisfiable) {
        Reply reply = Reply::error(416, QStringLiteral("range_not_satisfiable"), QStringLiteral("The range lies past the end"));
        reply.headers = {{"Content-Range", "bytes */" + QByteArray::number(audio.size())}, {"Accept-Ranges", "bytes"}};
        co_return reply;
    }
    const bool partial = range.kind == ByteRange::Kind::partial;
    // A partial reply carries only range.length() bytes starting at range.first; otherwise the
    // whole file goes out with 200.
    Reply reply{.status = partial ? 206 : 200, .contentType = "audio/mpeg",
                .body = partial ? audio.mid(range.first, range.length()) : audio, .headers = {}, .stream = {}};
    reply.headers = {{"Accept-Ranges", "bytes"}, {"Cache-Control", "max-age=86400"}};
    // For the first 100 bytes of a 5000-byte file, this gives "bytes 0-99/5000".
    if (partial)
        reply.headers.append({"Content-Range", "bytes " + QByteArray::number(range.first) + '-'
                                                   + QByteArray::number(range.last) + '/' + QByteArray::number(audio.size())});
    co_return reply;
}

} // namespace halcyra::server
