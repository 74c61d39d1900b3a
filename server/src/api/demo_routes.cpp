/*
 * Serves the built-in demo stations. Each request names a station; stationOf looks it up in the
 * library or answers 404, and stream or favicon builds the reply from that station. The stream
 * reply carries ICY headers and a callback that hands the socket to a DemoStreamSession. The
 * favicon is an SVG circle in the station's colour with one letter from its title.
 */
#include "api/demo_routes.h"

#include "demo/demo_stream_session.h"

#include <QPointer>
#include <QTcpSocket>

namespace halcyra::server {

DemoRoutes::DemoRoutes(const DemoLibrary &library)
    : m_library(library)
{
}

void DemoRoutes::addTo(Router &router)
{
    router.add("GET", QStringLiteral("/demo/{name}"), [this](const ApiRequest &r) { return stream(r); });
    router.add("GET", QStringLiteral("/demo/{name}/favicon.svg"), [this](const ApiRequest &r) { return favicon(r); });
}

const DemoStation &DemoRoutes::stationOf(const ApiRequest &request) const
{
    const DemoStation *station = m_library.find(request.param(QStringLiteral("name")));
    if (!station)
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("No such demo station"));
    return *station;
}

QCoro::Task<Reply> DemoRoutes::stream(const ApiRequest &request)
{
    const DemoStation &station = stationOf(request);
    // Titles are offered only when the station sends them and the client asked with "icy-metadata:
    // 1". In every other case no icy-metaint header goes out and the session is created with
    // false.
    const bool withTitles = station.sendsTitles && request.header("icy-metadata").trimmed() == "1";
    Reply reply{.status = 200, .contentType = station.mimeType(), .body = {}, .headers = {}, .stream = {}};
    // The genre is the first comma-separated tag, so tags "jazz,lounge" give "jazz".
    reply.headers = {{"Cache-Control", "no-cache, no-store"},
                     {"icy-name", station.title.toUtf8()},
                     {"icy-genre", station.tags.section(u',', 0, 0).toUtf8()},
                     {"icy-br", QByteArray::number(station.bitrate)},
                     {"icy-pub", "0"}};
    if (withTitles)
        reply.headers.append({"icy-metaint", QByteArray::number(DemoStreamSession::icyMetaint)});
    // The callback keeps a pointer into the library rather than the station itself, so the library
    // must outlive every stream it starts.
    const DemoStation *pointer = &station;
    reply.stream = [pointer, withTitles](QTcpSocket *socket) { new DemoStreamSession(socket, *pointer, withTitles); };
    co_return reply;
}

QCoro::Task<Reply> DemoRoutes::favicon(const ApiRequest &request)
{
    const DemoStation &station = stationOf(request);
    // The letter is the upper-cased first letter of the title's second word: "Demo jazz" gives
    // "J", while a one-word title gives an empty letter.
    const QString initial = station.title.section(u' ', 1, 1).left(1).toUpper();
    const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">"
                                       "<circle cx=\"32\" cy=\"32\" r=\"30\" fill=\"%1\"/>"
                                       "<text x=\"32\" y=\"42\" font-size=\"30\" text-anchor=\"middle\" "
                                       "font-family=\"sans-serif\" fill=\"#ffffff\">%2</text></svg>")
                            .arg(station.color.toHtmlEscaped(), initial.toHtmlEscaped());
    Reply reply{.status = 200, .contentType = "image/svg+xml", .body = svg.toUtf8(), .headers = {}, .stream = {}};
    // 86400 seconds lets clients keep the icon for a day.
    reply.headers = {{"Cache-Control", "max-age=86400"}};
    co_return reply;
}

} // namespace halcyra::server
