#pragma once

#include "util/steady_clock.h"

#include <QByteArray>
#include <QCache>
#include <QString>

#include <optional>

namespace halcyra::server {

// Recent search answers, as the bytes sent. Listeners search for the same few names
// over and over, and each answer otherwise costs a database query and a page of JSON.
// An answer is served for at most `maxAgeMs`, since clicks and votes change the counts it
// shows and another node may import; all are dropped as soon as a newer catalogue
// version is seen.
class SearchCache {
public:
    SearchCache(qsizetype maxBytes, qint64 maxAgeMs, Clock clock = {});

    // `text` is the search text as the store matches it (StationStore::searchNeedle).
    std::optional<QByteArray> find(const QString &text, int limit, int offset);
    // `version` is the catalogue version the answer was read at; an answer read before a
    // version this cache has already seen is not kept.
    void store(const QString &text, int limit, int offset, qint64 version, QByteArray body);

    qsizetype bytes() const { return m_entries.totalCost(); }

private:
    struct Entry {
        QByteArray body;
        qint64 storedAt;
    };
    static QString keyOf(const QString &text, int limit, int offset);

    qint64 m_maxAgeMs;
    Clock m_clock;
    qint64 m_version = -1;
    QCache<QString, Entry> m_entries; // least recently used dropped first; cost = body bytes
};

} // namespace halcyra::server
