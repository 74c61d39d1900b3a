#pragma once

#include <QNetworkReply>

#include <memory>

namespace halcyra::server {

// A reply the service owns. Its handlers may refer to the coroutine that waits on it, so they are
// cut and the transfer stopped before it goes; on a finished reply both do nothing.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
};
using OwnedReply = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// The statuses after which a client asks again at the Location.
inline bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace halcyra::server
