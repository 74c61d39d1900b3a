#pragma once

#include "http/api_request.h"

#include <qcorotask.h>

#include <optional>
#include <vector>

namespace halcyra::server {

using Handler = std::function<QCoro::Task<Reply>(const ApiRequest &)>;
// Looks at a request's head before its body is read, and may ask others meanwhile (the identity
// provider): the connection reads nothing more until it is done. A reply (or an ApiError) refuses
// the request there, so a body that would be refused anyway is never stored.
using HeadCheck = std::function<QCoro::Task<std::optional<Reply>>(ApiRequest head)>;

// Where a route's request body is kept while it arrives.
enum class BodyStorage { memory, file };

// Method + path pattern table. A pattern segment "{name}" captures one
// percent-decoded path segment into ApiRequest::params.
class Router {
public:
    static constexpr qsizetype defaultMaxBodyBytes = 64 * 1024;

    void add(const QByteArray &method, const QString &pattern, Handler handler,
             qsizetype maxBodyBytes = defaultMaxBodyBytes, BodyStorage storage = BodyStorage::memory,
             HeadCheck checkHead = {});
    // The largest body any route accepts.
    qint64 largestBody() const;

    struct Match {
        const Handler *handler = nullptr;
        qsizetype maxBodyBytes = 0;
        BodyStorage storage = BodyStorage::memory;
        const HeadCheck *checkHead = nullptr; // null when the route has none
        QHash<QString, QString> params;
        bool pathKnown = false; // some route has this path, perhaps with another method
    };
    Match match(const QByteArray &method, const QStringList &segments) const;

private:
    struct Route {
        QByteArray method;
        QStringList pattern;
        Handler handler;
        qsizetype maxBodyBytes;
        BodyStorage storage;
        HeadCheck checkHead;
    };
    std::vector<Route> m_routes;
};

} // namespace halcyra::server
