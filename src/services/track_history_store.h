#pragma once

#include "models/track_play.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>

#include <optional>

namespace halcyra {

// The titles heard, newest first, in a local SQLite database, bounded to the newest
// `capacity` entries. Failures of the database are logged and lose only the entry at hand.
class TrackHistoryStore : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultCapacity = 10000;

    explicit TrackHistoryStore(QSqlDatabase database, int capacity = defaultCapacity, QObject *parent = nullptr);

    // Adds the entry unless it repeats the newest; true when it was added.
    bool add(const TrackPlay &play);
    // Newest first; at most `limit` entries.
    QList<TrackPlay> recent(int limit = defaultCapacity) const;
    std::optional<TrackPlay> newest() const;
    int count() const;
    int capacity() const { return m_capacity; }
    void clear();

Q_SIGNALS:
    // Another entry stands first (added), or the list was emptied (cleared).
    void added(const halcyra::TrackPlay &play);
    void cleared();

private:
    bool ensureTable();

    QSqlDatabase m_database;
    int m_capacity;
    bool m_ready = false;
};

} // namespace halcyra
