#pragma once

#include "models/podcast.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace halcyra {

// The shows as an OPML 2.0 subscription list, the format every podcast app imports: one
// "rss" outline per show with its title, feed address and homepage. Shows without a feed
// address cannot be followed elsewhere and are left out.
QByteArray opmlDocument(const QList<Podcast> &shows, const QDateTime &created);

// Writes the document to path (a local path or a file: address), replacing the file only once it is complete. Gives the
// listener's error text, or none when the file was written.
std::optional<QString> exportOpml(const QList<Podcast> &shows, const QString &path);

} // namespace halcyra
