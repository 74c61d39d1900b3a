/*
 * Formats one line per request on stderr, passing the query through redactedQuery so that the
 * values of secret-bearing parameters never reach the log.
 */
#include "http/request_log.h"

#include <QDateTime>

#include <cstdio>

namespace halcyra::server {

namespace {

bool isSecretKey(const QString &key)
{
    const QString lower = key.toLower();
    return lower == u"session" || lower == u"token" || lower == u"access_token" || lower == u"code" || lower == u"signature";
}

} // namespace

QString redactedQuery(const QUrlQuery &query)
{
    QStringList parts;
    // Keys are compared after percent-decoding and lower-casing, so an encoded or upper-case
    // "token" is caught too. Values that are kept stay percent-encoded as received.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyEncoded))
        parts << key + u'=' + (isSecretKey(QUrl::fromPercentEncoding(key.toUtf8())) ? QStringLiteral("REDACTED") : value);
    return parts.join(u'&');
}

void logRequest(const QByteArray &method, const QString &encodedPath, const QUrlQuery &query, int status,
                double milliseconds, qint64 bodyBytes)
{
    const QString queryText = redactedQuery(query);
    // The result looks like "<UTC time> method=GET path=/stations?token=REDACTED status=200
    // ms=3.10 bytes=512". The '?' appears only when the query is non-empty.
    const QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u" method="
        + QString::fromLatin1(method) + u" path=" + encodedPath + (queryText.isEmpty() ? QString() : u'?' + queryText)
        + u" status=" + QString::number(status) + u" ms=" + QString::number(milliseconds, 'f', 2) + u" bytes="
        + QString::number(bodyBytes) + u'\n';
    std::fputs(line.toUtf8().constData(), stderr);
}

} // namespace halcyra::server
