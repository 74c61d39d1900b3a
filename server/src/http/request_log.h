#pragma once

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

namespace halcyra::server {

// Query text for logs, with every secret-bearing parameter replaced.
QString redactedQuery(const QUrlQuery &query);

// One structured line per request on stderr: time, method, path, status, duration.
void logRequest(const QByteArray &method, const QString &encodedPath, const QUrlQuery &query, int status,
                double milliseconds, qint64 bodyBytes);

} // namespace halcyra::server
