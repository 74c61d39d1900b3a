#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace halcyra::server {

struct DemoEpisode {
    QString title, summary;
    QString publishedAt; // ISO 8601 UTC
    int seconds = 0;
    QByteArray audio; // MP3
};

struct DemoPodcast {
    QString slug; // address part: /demo/podcasts/<slug>/…
    QString title, author, description, color;
    QStringList categories;
    QList<DemoEpisode> episodes;

    // Paths on this service. The catalogue stores the show under feedPath(), the same on
    // every node; each node answers them below its own public address.
    QString feedPath() const;
    QString episodePath(qsizetype index) const;
    QString coverPath() const;
    // The RSS 2.0 document of the show with its addresses below `base` (a node's public
    // address, or empty for the node-independent paths the catalogue stores).
    QByteArray feedDocument(const QString &base) const;
};

// The demo podcasts generated at build time: podcasts/demo_podcasts.json plus the episodes
// podcasts/<slug>/<index>.mp3 under the demo folder. Loaded once.
class DemoPodcasts {
public:
    // Shows with a missing episode file are left out (with a warning).
    static DemoPodcasts load(const QString &demoDirectory);

    const QList<DemoPodcast> &podcasts() const { return m_podcasts; }
    const DemoPodcast *find(const QString &slug) const;

private:
    QList<DemoPodcast> m_podcasts;
};

} // namespace halcyra::server
