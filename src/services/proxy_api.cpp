/*
 * Talks to the service's stream relay and HLS mirror endpoints under the radio prefix. relayUrl
 * only builds an address, while hlsStart and hlsKeepalive send POSTs that carry the token as a
 * bearer header. hlsStart turns the reply into an absolute playlist address and a station key.
 * hlsKeepalive and hlsPlaylistBehind then place that key in their paths through keySegment.
 */
#include "proxy_api.h"
#include "radio_api.h"

#include "core/errors.h"
#include "core/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace halcyra {

namespace {
QString keySegment(const QString &stationKey)
{
    // The key comes from a reply: it must not be able to steer the request elsewhere.
    if (stationKey.isEmpty() || stationKey == u"." || stationKey == u"..")
        throw ArgumentError(QStringLiteral("Not a station key: ") + stationKey);
    // Every character outside the unreserved set is encoded, so a key "a/b" becomes the single
    // segment "a%2Fb".
    return QString::fromLatin1(QUrl::toPercentEncoding(stationKey));
}
} // namespace

HttpHeaders ProxyApi::bearer(const QString &token)
{
    return {{"Authorization", "Bearer " + token.toUtf8()}};
}

QUrl ProxyApi::relayUrl(const QString &token, const QString &url) const
{
    QUrl address(baseAddress() + radioApiPrefix + QStringLiteral("/relay"));
    // Both values are percent-encoded by hand, so an "&" or "=" inside the stream address cannot
    // start a new parameter.
    address.setQuery(QStringLiteral("url=") + QString::fromLatin1(QUrl::toPercentEncoding(url)) + QStringLiteral("&session=")
                     + QString::fromLatin1(QUrl::toPercentEncoding(token)));
    return address;
}

QCoro::Task<HlsStartReply> ProxyApi::hlsStart(QString token, QString url) const
{
    QJsonObject body{{QStringLiteral("url"), url}};
    const QString text = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
    const HttpResponse response = co_await send("POST", uri(radioApiPrefix + QStringLiteral("/hls/start")), text,
                                                std::chrono::milliseconds(hlsStartTimeLimit), bearer(token));
    check(response, true);
    const QJsonObject reply = json::parseObject(response.body);
    // Both fields are required: absent, null or empty is a malformed reply.
    const QString playlist = json::text(reply, u"playlistUrl");
    const QString key = json::text(reply, u"stationKey");
    if (playlist.isEmpty() || key.isEmpty())
        throw FormatError(QStringLiteral("HLS start reply without playlistUrl or stationKey"));
    // Resolving against the base with a trailing slash keeps an absolute answer as it is and puts
    // a relative one under the service address's path.
    const QUrl resolved = QUrl(baseAddress() + QStringLiteral("/")).resolved(QUrl(playlist));
    const QString scheme = resolved.scheme().toLower();
    // Only http and https pass, so a reply cannot hand the player a file or any other scheme.
    if (!resolved.isValid() || (scheme != u"http" && scheme != u"https"))
        throw FormatError(QStringLiteral("HLS start gave no playable playlist address"));
    HlsStartReply result{.playlistUrl = resolved, .stationKey = key};
    co_return result;
}

QCoro::Task<> ProxyApi::hlsKeepalive(QString token, QString stationKey) const
{
    const QUrl address = uri(radioApiPrefix + QStringLiteral("/hls/") + keySegment(stationKey) + QStringLiteral("/keepalive"));
    const HttpResponse response = co_await send("POST", address, std::nullopt, std::nullopt, bearer(token));
    check(response);
}

QUrl ProxyApi::hlsPlaylistBehind(const QString &stationKey, int backSeconds) const
{
    // A negative backSeconds is clamped, so -5 asks for back=0.
    return uri(radioApiPrefix + QStringLiteral("/hls/") + keySegment(stationKey) + QStringLiteral("/at"),
               {{QStringLiteral("back"), QString::number(std::max(0, backSeconds))}});
}

} // namespace halcyra
