/*
 * Converts the app's HttpRequest into a Qt request and turns a reply's status, reason and headers
 * back into plain values. Two checks raise the app's exceptions: throwIfTransportFailed for a
 * reply with no HTTP answer, and throwIfBodyIncomplete for one cut off after its head.
 * ReplyProgress merges a reply's head, data and end signals into one signal that a coroutine can
 * wait on.
 */
#include "network_reply_helpers.h"

#include "core/errors.h"

#include <QNetworkAccessManager>

namespace halcyra::detail {

QNetworkRequest toNetworkRequest(const HttpRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    // setRawHeader overwrites an earlier value of the same name, so a repeated header name keeps
    // only its last value.
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // NoLessSafeRedirectPolicy follows redirects except from https to http; ManualRedirectPolicy
    // returns the 3xx reply unfollowed.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                        : QNetworkRequest::ManualRedirectPolicy);
    // Time limits are ours (through the scheduler); Qt's own transfer timeout stays off.
    networkRequest.setTransferTimeout(0);
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return networkRequest;
}

HttpHeaders replyHeaders(const QNetworkReply &reply)
{
    HttpHeaders headers;
    for (const auto &pair : reply.rawHeaderPairs())
        headers.append(pair);
    return headers;
}

int replyStatus(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QByteArray replyReason(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
}

void throwIfTransportFailed(const QNetworkReply &reply)
{
    // A nonzero status means a server answered, even with 404 or 500; only status 0, no HTTP head
    // at all, counts as a transport failure here.
    if (replyStatus(reply) != 0)
        return;
    const QString where = reply.url().adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
    if (reply.error() == QNetworkReply::TimeoutError)
        throw TimeoutError(QStringLiteral("Connection timed out: ") + where);
    throw SocketError(reply.errorString().isEmpty() ? QStringLiteral("Connection failed: ") + where
                                                    : reply.errorString());
}

void throwIfBodyIncomplete(const QNetworkReply &reply, qint64 bodySize)
{
    const auto error = reply.error();
    // Codes below ContentAccessDenied are connection and proxy failures, not HTTP statuses.
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        throw SocketError(reply.errorString());
    const int status = replyStatus(reply);
    // HEAD is recognised both as Qt's own head operation and as a custom verb spelled HEAD.
    const bool isHead = reply.operation() == QNetworkAccessManager::HeadOperation
        || reply.request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() == "HEAD";
    if (isHead || status == 204 || status == 304)
        return; // no body, whatever Content-Length says
    bool known = false;
    const qint64 expected = reply.rawHeader("Content-Length").toLongLong(&known);
    // When a Content-Encoding is set, the bytes read need not match the announced length, so the
    // check only applies to unencoded bodies. Example: Content-Length 1000 with 600 bytes read
    // throws.
    if (known && reply.rawHeader("Content-Encoding").isEmpty() && bodySize < expected)
        throw SocketError(QStringLiteral("Connection closed before the whole body arrived"));
}

QString describeRequest(const HttpRequest &request)
{
    // Never the query: it may carry a session token.
    return QString::fromLatin1(request.method) + u' '
        + request.url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
}

ReplyProgress::ReplyProgress(QNetworkReply *reply)
{
    // Each of the three signals re-emits progressed, so one wait covers head, data and end alike.
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyProgress::progressed);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyProgress::progressed);
    connect(reply, &QNetworkReply::finished, this, &ReplyProgress::progressed);
}

} // namespace halcyra::detail
