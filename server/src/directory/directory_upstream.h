#pragma once

#include "http/api_request.h"

#include <qcorotask.h>

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

namespace halcyra::server {

// Answers the directory calls from a public radio-browser compatible directory
// (base address such as https://host/json) instead of the local catalogue.
// Replies are reduced to the app's station, tag and country keys.
class DirectoryUpstream : public QObject {
    Q_OBJECT
public:
    explicit DirectoryUpstream(QUrl base, QObject *parent = nullptr);

    // `path` is the upstream path below the base, its segments already percent-encoded.
    QCoro::Task<Reply> stations(QString path, QUrlQuery query);
    QCoro::Task<Reply> namedCounts(QString path);
    QCoro::Task<Reply> similar(QString stationuuid, int limit, int offset);
    QCoro::Task<Reply> click(QString stationuuid);

private:
    QCoro::Task<QJsonDocument> fetch(const QString &path, const QUrlQuery &query);

    QUrl m_base;
    QNetworkAccessManager m_network;
};

} // namespace halcyra::server
