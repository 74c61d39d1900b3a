/*
 * Keeps routes in registration order. match walks them and returns the first whose pattern and
 * method both fit, and it records any pattern fit in pathKnown. The returned pointers refer into
 * m_routes, so they stay valid only while no route is added afterwards.
 */
#include "http/router.h"

namespace halcyra::server {

namespace {

bool isCapture(const QString &segment)
{
    // A capture needs a name between the braces, so "{}" is matched as a literal segment.
    return segment.size() > 2 && segment.startsWith(u'{') && segment.endsWith(u'}');
}

} // namespace

void Router::add(const QByteArray &method, const QString &pattern, Handler handler, qsizetype maxBodyBytes,
                 BodyStorage storage, HeadCheck checkHead)
{
    // Empty parts are skipped, so "/stations/{id}/" and "stations/{id}" are the same pattern. This
    // agrees with request segments, which drop empty ones.
    m_routes.push_back(Route{.method = method,
                             .pattern = pattern.split(u'/', Qt::SkipEmptyParts),
                             .handler = std::move(handler),
                             .maxBodyBytes = maxBodyBytes,
                             .storage = storage,
                             .checkHead = std::move(checkHead)});
}

qint64 Router::largestBody() const
{
    qint64 largest = 0;
    for (const Route &route : m_routes)
        largest = qMax<qint64>(largest, route.maxBodyBytes);
    // Returns 0 when no routes are registered.
    return largest;
}

Router::Match Router::match(const QByteArray &method, const QStringList &segments) const
{
    Match result;
    for (const Route &route : m_routes) {
        if (route.pattern.size() != segments.size())
            continue;
        QHash<QString, QString> params;
        bool same = true;
        for (qsizetype i = 0; i < segments.size() && same; ++i) {
            const QString &want = route.pattern.at(i);
            if (isCapture(want)) {
                // An empty segment never fills a capture.
                if (segments.at(i).isEmpty())
                    same = false;
                else
                    params.insert(want.mid(1, want.size() - 2), segments.at(i));
            } else {
                same = want == segments.at(i);
            }
        }
        if (!same)
            continue;
        result.pathKnown = true;
        // A path fit with another method only sets pathKnown, and the search goes on. This lets
        // the caller tell a wrong method from an unknown path.
        if (route.method == method) {
            result.handler = &route.handler;
            result.maxBodyBytes = route.maxBodyBytes;
            result.storage = route.storage;
            result.checkHead = route.checkHead ? &route.checkHead : nullptr;
            result.params = std::move(params);
            return result;
        }
    }
    return result;
}

} // namespace halcyra::server
