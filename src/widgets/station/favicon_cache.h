#pragma once

#include "core/registry.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <deque>
#include <memory>

namespace halcyra {

class HttpClient;

// Station icons fetched once and kept on disk, so a list never waits on the network twice
// for the same icon. Only a small, readable image is kept: a failed download, a body over
// the size cap, an unreadable image or one of absurd dimensions counts as "no icon", and the
// view shows its fallback. A few downloads run at a time; the rest wait in line.
class FaviconCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxBytes = 512 * 1024;
    static constexpr int maxSide = 1024;
    static constexpr int maxRunning = 4;
    static constexpr std::chrono::seconds timeLimit{10};

    FaviconCache(HttpClient &http, QString directory, QObject *parent = nullptr);

    enum class Status { Ready, Pending, Failed };
    // Ready: the local file is known (localUrl); Pending: it is being fetched (or waits in
    // line) and ready() or failed() follows; Failed: this address gives no icon.
    Status request(const QUrl &address);
    // The view that asked no longer needs the icon: a download that has not started is
    // dropped once nobody wants it.
    void release(const QUrl &address);
    QUrl localUrl(const QUrl &address) const;
    QString directory() const { return m_directory; }
    int runningCount() const { return int(m_running.size()); }
    int queuedCount() const { return int(m_queue.size()); }

    // Whether bytes are an image this cache keeps.
    static bool acceptable(const QByteArray &bytes);

Q_SIGNALS:
    void ready(const QUrl &address);
    void failed(const QUrl &address);

private:
    QString pathFor(const QUrl &address) const;
    void startNext();
    QCoro::Task<> fetch(QUrl address);
    void finish(const QUrl &address, bool ok);

    HttpClient &m_http;
    QString m_directory;
    QHash<QUrl, int> m_wanted;  // address → views waiting for it
    std::deque<QUrl> m_queue;
    QSet<QUrl> m_running;
    QSet<QUrl> m_failed;        // for this run: a broken address is not asked again
};

extern const Provider<FaviconCache> faviconCacheProvider;

} // namespace halcyra
