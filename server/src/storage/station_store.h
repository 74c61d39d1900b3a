#pragma once

#include "directory/station_record.h"

#include <QList>
#include <QSqlDatabase>

#include <optional>
#include <utility>

namespace halcyra::server {

struct NamedCount {
    QString name;
    qint64 stationCount = 0;
};

// The station catalogue: queries behind the directory endpoints.
class StationStore {
public:
    explicit StationStore(QSqlDatabase &db);

    // Inserts or replaces by stationuuid, tags included, in one transaction.
    void upsert(const QList<StationRecord> &records);
    qint64 count();
    // Goes up with every change of the catalogue; caches compare it.
    qint64 catalogueVersion();
    // Updates only the addresses of those stations that exist (click and vote counts stay).
    void refreshAddresses(const QList<StationRecord> &records);

    QList<StationRecord> byTag(const QString &tag, int limit, int offset);
    QList<StationRecord> byCountry(const QString &country, int limit, int offset);
    QList<StationRecord> topByClicks(int limit);
    QList<StationRecord> topByVotes(int limit);
    QList<StationRecord> search(const QString &text, int limit, int offset);
    // The form of a search text that search() matches: the same needle gives the same answer.
    static QString searchNeedle(const QString &text) { return text.trimmed().toLower(); }
    // The database's plan for that search (EXPLAIN), for operators checking that the index serves it.
    QString searchPlan(const QString &text);
    // None when the station is unknown.
    std::optional<QList<StationRecord>> similar(const QString &stationuuid, int limit, int offset);
    QList<NamedCount> tags();
    QList<NamedCount> countries();
    // The new click count, or none when the station is unknown.
    std::optional<qint64> registerClick(const QString &stationuuid);

private:
    std::pair<QString, QVariantList> searchStatement(const QString &text, int limit, int offset);
    QList<StationRecord> select(const QString &tail, const QVariantList &values);

    QSqlDatabase &m_db;
};

} // namespace halcyra::server
