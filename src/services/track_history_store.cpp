/*
 * Keeps a bounded SQLite log of played titles. The constructor creates the table once and records
 * whether that worked, and every later call does nothing when it did not. add() asks the history
 * rules whether the entry repeats the newest stored one, inserts it, trims rows beyond the
 * capacity and emits added. recent() and newest() read entries back newest first by id, and
 * clear() empties the table and emits cleared. Database errors are logged through one helper and
 * reported as false, an empty list or zero.
 */
#include "track_history_store.h"

#include "track_history_rules.h"

#include "core/logging.h"

#include <QSqlError>
#include <QSqlQuery>

namespace halcyra {

namespace {
// Writes one warning naming the step and the driver's error text; the caller still decides what to
// return.
void logFailure(const QString &what, const QSqlQuery &query)
{
    qCWarning(lcApp).noquote() << QStringLiteral("Track history: ") + what + QStringLiteral(" failed: ")
            + query.lastError().text();
}

// Column positions follow the SELECT in recent(): title, station name, station id, then
// milliseconds since the epoch, read back as UTC.
TrackPlay playFrom(const QSqlQuery &query)
{
    return TrackPlay{.title = query.value(0).toString(),
                     .stationName = query.value(1).toString(),
                     .stationUuid = query.value(2).toString(),
                     .playedAt = QDateTime::fromMSecsSinceEpoch(query.value(3).toLongLong(), Qt::UTC)};
}
} // namespace

TrackHistoryStore::TrackHistoryStore(QSqlDatabase database, int capacity, QObject *parent)
    : QObject(parent)
    , m_database(std::move(database))
    , m_capacity(std::max(1, capacity))
{
    m_ready = ensureTable();
}

bool TrackHistoryStore::ensureTable()
{
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS track_plays ("
                                   "id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, "
                                   "station_name TEXT NOT NULL, station_uuid TEXT NOT NULL, played_at_ms INTEGER NOT NULL)"))) {
        logFailure(QStringLiteral("creating the table"), query);
        return false;
    }
    return true;
}

bool TrackHistoryStore::add(const TrackPlay &play)
{
    // The repeat check reads the newest row through recent(1) before inserting, so a title sent
    // again on the same station adds no row and emits nothing.
    if (!m_ready || TrackHistoryRules::repeats(newest(), play))
        return false;
    QSqlQuery insert(m_database);
    insert.prepare(QStringLiteral("INSERT INTO track_plays (title, station_name, station_uuid, played_at_ms) VALUES (?, ?, ?, ?)"));
    insert.addBindValue(play.title);
    insert.addBindValue(play.stationName);
    insert.addBindValue(play.stationUuid);
    insert.addBindValue(play.playedAt.toMSecsSinceEpoch());
    if (!insert.exec()) {
        logFailure(QStringLiteral("adding a title"), insert);
        return false;
    }
    // Ids only grow: everything older than the newest `capacity` goes.
    QSqlQuery trim(m_database);
    // The subquery picks the row just past the newest `capacity`: with capacity 3 and ids 1 to 5
    // it yields id 2, and ids 1 and 2 are deleted. With no more than `capacity` rows it yields
    // NULL, the comparison is never true and nothing is deleted.
    trim.prepare(QStringLiteral("DELETE FROM track_plays WHERE id <= (SELECT id FROM track_plays ORDER BY id DESC LIMIT 1 OFFSET ?)"));
    trim.addBindValue(m_capacity);
    // A failed trim is only logged, because the insert has already succeeded and the entry still
    // counts as added.
    if (!trim.exec())
        logFailure(QStringLiteral("dropping old titles"), trim);
    Q_EMIT added(play);
    return true;
}

QList<TrackPlay> TrackHistoryStore::recent(int limit) const
{
    QList<TrackPlay> plays;
    if (!m_ready || limit <= 0)
        return plays;
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT title, station_name, station_uuid, played_at_ms FROM track_plays ORDER BY id DESC LIMIT ?"));
    // The limit is capped at the capacity, which is the most rows the table keeps after a trim.
    query.addBindValue(std::min(limit, m_capacity));
    if (!query.exec()) {
        logFailure(QStringLiteral("reading"), query);
        return plays;
    }
    while (query.next())
        plays.append(playFrom(query));
    return plays;
}

std::optional<TrackPlay> TrackHistoryStore::newest() const
{
    const QList<TrackPlay> plays = recent(1);
    return plays.isEmpty() ? std::nullopt : std::optional(plays.constFirst());
}

int TrackHistoryStore::count() const
{
    QSqlQuery query(m_database);
    // An unready store or a failed query reports 0, the same as an empty table, and nothing is
    // logged.
    if (!m_ready || !query.exec(QStringLiteral("SELECT COUNT(*) FROM track_plays")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

void TrackHistoryStore::clear()
{
    QSqlQuery query(m_database);
    if (!m_ready || !query.exec(QStringLiteral("DELETE FROM track_plays"))) {
        logFailure(QStringLiteral("clearing"), query);
        return;
    }
    Q_EMIT cleared();
}

} // namespace halcyra
