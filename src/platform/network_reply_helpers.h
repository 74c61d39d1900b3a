#pragma once

#include "http_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>

#include <memory>

namespace halcyra::detail {

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        if (reply) {
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

QNetworkRequest toNetworkRequest(const HttpRequest &request);
HttpHeaders replyHeaders(const QNetworkReply &reply);
int replyStatus(const QNetworkReply &reply);
QByteArray replyReason(const QNetworkReply &reply);
// Throws SocketError when the reply carries no HTTP answer at all.
void throwIfTransportFailed(const QNetworkReply &reply);
// Throws SocketError when the connection broke after the head: a network-level error, or
// fewer body bytes than Content-Length announced.
void throwIfBodyIncomplete(const QNetworkReply &reply, qint64 bodySize);
QString describeRequest(const HttpRequest &request);

// Wakes a waiting coroutine on any progress of a reply (head, data, end).
class ReplyProgress : public QObject {
    Q_OBJECT
public:
    explicit ReplyProgress(QNetworkReply *reply);
Q_SIGNALS:
    void progressed();
};

} // namespace halcyra::detail
