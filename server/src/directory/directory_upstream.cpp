/*
 * Forwards the directory calls to a remote radio-browser style directory and reshapes its answers.
 * Each public call goes through fetch(), which builds the upstream address below m_base and reads
 * the body under a size cap. It lets redirects go only to the same origin or its https form, and
 * turns failures into ApiError: 404 when not found, 502 for anything else. stations() and
 * similar() re-read every entry through StationRecord, so only usable stations and the app's keys
 * are returned; namedCounts() and click() reduce their answers to a few fields.
 */
#include "directory/directory_upstream.h"

#include "directory/station_record.h"
#include "net/owned_reply.h"

#include <qcoronetworkreply.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>

#include <memory>

namespace halcyra::server {

namespace {

constexpr int timeoutMs = 10000;
constexpr qint64 maxDirectoryReplyBytes = 32LL * 1024 * 1024;
constexpr qint64 readChunkBytes = 4 * 1024 * 1024;
constexpr int maxRedirects = 5;

[[noreturn]] void badGateway(const QString &why)
{
    throw ApiError(502, QStringLiteral("upstream_failed"), QStringLiteral("Station directory upstream: ") + why);
}

int portOf(const QUrl &url)
{
    // Ports are compared with the scheme's default filled in, so an https address with an explicit
    // :443 and one without count as the same origin.
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

bool isHttpsUpgrade(const QUrl &target, const QUrl &base)
{
    // Only scheme and host are compared here, not the port, so http on the configured host may
    // move to https on any port.
    return base.scheme() == u"http" && target.scheme() == u"https"
        && target.host().compare(base.host(), Qt::CaseInsensitive) == 0;
}

QJsonArray stationArray(const QJsonDocument &document, const QString &excludeUuid = {})
{
    if (!document.isArray())
        badGateway(QStringLiteral("expected a JSON array"));
    QJsonArray result;
    for (const QJsonValue &value : document.array()) {
        // Each entry is re-read and written back through StationRecord, so entries without a
        // usable stationuuid are dropped and upstream keys the app does not use are left out.
        // fromDirectoryJson never yields an empty stationuuid, so the default excludeUuid removes
        // nothing.
        const auto record = StationRecord::fromDirectoryJson(value.toObject());
        if (record && record->stationuuid != excludeUuid)
            result.append(record->toJson());
    }
    return result;
}

QString segment(const QString &text)
{
    // Percent-encodes everything outside the unreserved set, '/' included, so a station uuid stays
    // a single path segment below the fixed prefix.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

DirectoryUpstream::DirectoryUpstream(QUrl base, QObject *parent)
    : QObject(parent)
    , m_base(std::move(base))
{
}

QCoro::Task<QJsonDocument> DirectoryUpstream::fetch(const QString &path, const QUrlQuery &query)
{
    // A "." or ".." segment, encoded or not, would step out of the path the call is for.
    for (const QString &part : path.split(u'/')) {
        // Each segment is decoded before comparing, so an encoded form such as "%2e%2E" is
        // rejected as well as a literal "..".
        const QString decoded = QUrl::fromPercentEncoding(part.toUtf8());
        if (decoded == u"." || decoded == u"..")
            throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("Not found in the upstream directory"));
    }
    QUrl url = m_base;
    QString basePath = url.path(QUrl::FullyEncoded);
    // Dropping one trailing slash avoids a doubled slash: a base path "/json/" and `path`
    // "/stations/search" give "/json/stations/search".
    if (basePath.endsWith(u'/'))
        basePath.chop(1);
    // TolerantMode keeps the escapes `path` already carries instead of encoding its '%' signs
    // again.
    url.setPath(basePath + path, QUrl::TolerantMode);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("halcyra-server/1"));
    request.setTransferTimeout(timeoutMs);
    // With this policy Qt follows a redirect only after redirectAllowed() is emitted, which the
    // redirected handler below decides per target. The number of hops is capped at maxRedirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    OwnedReply reply(m_network.get(request));
    QNetworkReply *raw = reply.get();
    // Read as it arrives, so a reply past the limit is cut there instead of held whole first.
    raw->setReadBufferSize(readChunkBytes);
    QByteArray body;
    bool tooLarge = false;
    bool redirectedAway = false;
    connect(raw, &QNetworkReply::readyRead, raw, [&] {
        // Asks for at most one byte more than the limit still allows, so crossing the limit shows
        // in the size without reading further. For example, with exactly 32 MiB already held,
        // read(1) returns a byte only if the reply goes on.
        body += raw->read(maxDirectoryReplyBytes + 1 - body.size());
        if (body.size() > maxDirectoryReplyBytes) {
            tooLarge = true;
            raw->abort();
        }
    });
    // Redirects stay with the configured directory: elsewhere could be this host's own services.
    connect(raw, &QNetworkReply::redirected, raw, [&](const QUrl &target) {
        if (sameOrigin(target, m_base) || isHttpsUpgrade(target, m_base)) {
            emit raw->redirectAllowed();
        } else {
            redirectedAway = true;
            raw->abort();
        }
    });
    if (!raw->isFinished())
        co_await qCoro(raw).waitForFinished();
    // The flags are checked before the status, since the handlers' abort() leaves a
    // cancelled-operation error that would otherwise read as a plain failed answer.
    if (tooLarge)
        badGateway(QStringLiteral("reply too large"));
    if (redirectedAway)
        badGateway(QStringLiteral("redirected to another address"));
    // Without an HTTP response, such as on a timeout or connection failure, the attribute is
    // absent and status is 0, reported as "answered 0".
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // 404 is taken before the error check, since Qt also marks such a reply with an error. It
    // passes on as the client's own not-found.
    if (status == 404)
        throw ApiError(404, QStringLiteral("not_found"), QStringLiteral("Not found in the upstream directory"));
    if (raw->error() != QNetworkReply::NoError || status < 200 || status > 299)
        badGateway(QStringLiteral("answered %1").arg(status));
    // Picks up bytes left unread after the last readyRead, under the same cap.
    body += raw->read(maxDirectoryReplyBytes + 1 - body.size());
    if (body.size() > maxDirectoryReplyBytes)
        badGateway(QStringLiteral("reply too large"));
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        badGateway(QStringLiteral("malformed JSON"));
    co_return document;
}

QCoro::Task<Reply> DirectoryUpstream::stations(QString path, QUrlQuery query)
{
    // Asks the directory to leave out stations it marks as broken, in addition to whatever query
    // the caller passed.
    query.addQueryItem(QStringLiteral("hidebroken"), QStringLiteral("true"));
    co_return Reply::json(stationArray(co_await fetch(path, query)));
}

QCoro::Task<Reply> DirectoryUpstream::namedCounts(QString path)
{
    const QJsonDocument document = co_await fetch(path, {});
    if (!document.isArray())
        badGateway(QStringLiteral("expected a JSON array"));
    QJsonArray result;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue count = entry.value(QStringLiteral("stationcount"));
        // stationcount may arrive as a number or as numeric text. Text that is not a number
        // becomes 0 through toLongLong, and a missing name becomes "".
        result.append(QJsonObject{{QStringLiteral("name"), entry.value(QStringLiteral("name")).toString()},
                                  {QStringLiteral("stationcount"),
                                   count.isString() ? count.toString().toLongLong() : count.toInteger()}});
    }
    co_return Reply::json(result);
}

QCoro::Task<Reply> DirectoryUpstream::similar(QString stationuuid, int limit, int offset)
{
    // The station is looked up first to learn its tags; only the first entry of tagList() is used
    // for the match.
    const QJsonDocument found = co_await fetch(u"/stations/byuuid/" + segment(stationuuid), {});
    const QJsonArray matches = found.array();
    if (matches.isEmpty()) // not in the directory, such as a listener's own station
        co_return Reply::json(QJsonArray());
    const auto station = StationRecord::fromDirectoryJson(matches.first().toObject());
    const QStringList tags = station ? station->tagList() : QStringList();
    if (tags.isEmpty())
        co_return Reply::json(QJsonArray());
    // One more than asked for, since the station itself is dropped from the page.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit + 1));
    query.addQueryItem(QStringLiteral("offset"), QString::number(offset));
    query.addQueryItem(QStringLiteral("order"), QStringLiteral("votes"));
    query.addQueryItem(QStringLiteral("reverse"), QStringLiteral("true"));
    query.addQueryItem(QStringLiteral("hidebroken"), QStringLiteral("true"));
    // stationArray drops the station itself, and the result is then cut back to `limit`. With
    // limit 10, eleven are asked for and ten are returned whether or not the station was among
    // them.
    QJsonArray similar = stationArray(co_await fetch(u"/stations/bytag/" + segment(tags.first()), query), stationuuid);
    while (similar.size() > limit)
        similar.removeLast();
    co_return Reply::json(similar);
}

QCoro::Task<Reply> DirectoryUpstream::click(QString stationuuid)
{
    // The upstream answer is reduced to its "ok" flag. It counts as true when missing or not a
    // boolean, including when the answer is not an object.
    const QJsonDocument answer = co_await fetch(u"/url/" + segment(stationuuid), {});
    const QJsonObject object = answer.object();
    co_return Reply::json(QJsonObject{{QStringLiteral("ok"), object.value(QStringLiteral("ok")).toBool(true)},
                                      {QStringLiteral("stationuuid"), stationuuid}});
}

} // namespace halcyra::server
