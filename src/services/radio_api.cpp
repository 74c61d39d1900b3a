/*
 * Wraps the station directory's read endpoints, all funnelled through the private list template,
 * plus one POST that counts a play. Every path starts with radioApiPrefix, and every
 * caller-supplied value placed in a path passes through pathComponent. list decodes the reply with
 * the element type's fromJson.
 */
#include "radio_api.h"

#include "core/errors.h"

namespace halcyra {

namespace {
QueryParameters page(int limit, int offset)
{
    return {{QStringLiteral("limit"), QString::number(limit)}, {QStringLiteral("offset"), QString::number(offset)}};
}
} // namespace

QString RadioApi::pathComponent(const QString &value)
{
    // "." and ".." cannot be sent as a segment at all: Qt resolves them (encoded or not),
    // which would send the request to another endpoint.
    if (value == u"." || value == u"..")
        throw ArgumentError(QStringLiteral("Not a path segment: ") + value);
    // Everything but letters, digits, "-", ".", "_" and "~" is encoded: "rock & roll" becomes
    // "rock%20%26%20roll" and "a/b" becomes "a%2Fb".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

template<typename T>
QCoro::Task<QList<T>> RadioApi::list(QString path, QueryParameters query, Token token) const
{
    HttpHeaders extra;
    // An absent or empty token sends no Authorization header; only searchStations and
    // similarStations pass one.
    if (token && !token->isEmpty())
        setHeader(extra, "Authorization", "Bearer " + token->toUtf8());
    // The extra headers go out with this request only; the path is joined after the prefix, e.g.
    // /api/radio/tags.
    const HttpResponse response = co_await get(uri(radioApiPrefix + path, query), extra);
    co_return decodeList<T>(response, &T::fromJson);
}

QCoro::Task<QList<RadioStation>> RadioApi::stationsByTag(QString tag, int limit, int offset) const
{
    co_return co_await list<RadioStation>(QStringLiteral("/stations/bytag/") + pathComponent(tag), page(limit, offset), {});
}

QCoro::Task<QList<RadioStation>> RadioApi::stationsByCountry(QString country, int limit, int offset) const
{
    co_return co_await list<RadioStation>(QStringLiteral("/stations/bycountry/") + pathComponent(country), page(limit, offset), {});
}

QCoro::Task<QList<RadioTag>> RadioApi::tags() const
{
    co_return co_await list<RadioTag>(QStringLiteral("/tags"), {}, {});
}

QCoro::Task<QList<RadioCountry>> RadioApi::countries() const
{
    co_return co_await list<RadioCountry>(QStringLiteral("/countries"), {}, {});
}

QCoro::Task<QList<RadioStation>> RadioApi::topClicked() const
{
    // The count of 50 is part of the path, not a limit parameter.
    co_return co_await list<RadioStation>(QStringLiteral("/stations/topclick/50"), {}, {});
}

QCoro::Task<QList<RadioStation>> RadioApi::topVoted() const
{
    co_return co_await list<RadioStation>(QStringLiteral("/stations/topvote/50"), {}, {});
}

QCoro::Task<QList<RadioStation>> RadioApi::searchStations(Token token, int limit, int offset, QString q) const
{
    QueryParameters query = page(limit, offset);
    // Without q the search still sends limit and offset.
    if (!q.isEmpty())
        query.append({QStringLiteral("q"), q});
    co_return co_await list<RadioStation>(QStringLiteral("/stations/search"), std::move(query), std::move(token));
}

QCoro::Task<QList<RadioStation>> RadioApi::similarStations(QString stationuuid, Token token, int limit, int offset) const
{
    co_return co_await list<RadioStation>(QStringLiteral("/stations/") + pathComponent(stationuuid) + QStringLiteral("/similar"),
                              page(limit, offset), std::move(token));
}

QCoro::Task<> RadioApi::registerClick(QString stationuuid) const
{
    // Encoded like every other path segment: a directory identifier must not be able to
    // steer this POST (which the authenticating client signs) to another endpoint.
    co_await send("POST", uri(radioApiPrefix + QStringLiteral("/station/") + pathComponent(stationuuid) + QStringLiteral("/click")));
}

} // namespace halcyra
