/*
 * Reads and writes the station catalogue through bound statements on one borrowed QSqlDatabase.
 * Every station read goes through select, which puts the fixed column list before a tail of JOIN,
 * WHERE, ORDER and LIMIT clauses built in this file, then maps each row with readStation.
 * Multi-row writes run in one transaction, and upsert also rewrites tag rows and bumps the
 * catalogue version. searchStatement chooses between an FTS5 trigram lookup on SQLite and a LIKE
 * on search_text. search runs that choice, and searchPlan explains the same statement.
 */
#include "storage/station_store.h"

#include "storage/sql.h"

#include <QSqlDriver>
#include <QSqlField>

namespace halcyra::server {

namespace {

const QString stationColumns = QStringLiteral(
    "s.stationuuid, s.name, s.url, s.url_resolved, s.homepage, s.favicon, s.tags, s.country, "
    "s.countrycode, s.language, s.codec, s.bitrate, s.votes, s.clickcount, s.description");

// Reads by position, so the indices must follow stationColumns: 0 is stationuuid, 11 bitrate, 14
// description. A new column means changing both in step.
StationRecord readStation(const QSqlQuery &query)
{
    return StationRecord{.stationuuid = query.value(0).toString(),
                         .name = query.value(1).toString(),
                         .url = query.value(2).toString(),
                         .urlResolved = query.value(3).toString(),
                         .homepage = query.value(4).toString(),
                         .favicon = query.value(5).toString(),
                         .tags = query.value(6).toString(),
                         .country = query.value(7).toString(),
                         .countrycode = query.value(8).toString(),
                         .language = query.value(9).toString(),
                         .codec = query.value(10).toString(),
                         .bitrate = query.value(11).toInt(),
                         .votes = query.value(12).toLongLong(),
                         .clickcount = query.value(13).toLongLong(),
                         .description = query.value(14).toString()};
}

// Expects two columns, a name then a count, as tags and countries select them.
QList<NamedCount> readCounts(QSqlQuery query)
{
    QList<NamedCount> result;
    while (query.next())
        result << NamedCount{.name = query.value(0).toString(), .stationCount = query.value(1).toLongLong()};
    return result;
}

} // namespace

StationStore::StationStore(QSqlDatabase &db)
    : m_db(db)
{
}

void StationStore::upsert(const QList<StationRecord> &records)
{
    // A station's tag rows are deleted and inserted again, so tags dropped from a record vanish.
    // Any failing statement rolls back the whole batch, version bump included.
    inTransaction(m_db, [&] {
        for (const StationRecord &r : records) {
            runSql(m_db,
                   QStringLiteral(
                       "INSERT INTO stations (stationuuid, name, url, url_resolved, homepage, favicon, tags, country, "
                       "countrycode, language, codec, bitrate, votes, clickcount, description, search_text) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (stationuuid) DO UPDATE SET "
                       "name = excluded.name, url = excluded.url, url_resolved = excluded.url_resolved, "
                       "homepage = excluded.homepage, favicon = excluded.favicon, tags = excluded.tags, "
                       "country = excluded.country, countrycode = excluded.countrycode, language = excluded.language, "
                       "codec = excluded.codec, bitrate = excluded.bitrate, votes = excluded.votes, "
                       "clickcount = excluded.clickcount, description = excluded.description, "
                       "search_text = excluded.search_text"),
                   {r.stationuuid, r.name, r.url, r.urlResolved, r.homepage, r.favicon, r.tags, r.country,
                    r.countrycode, r.language, r.codec, r.bitrate, r.votes, r.clickcount, r.description,
                    r.searchText()});
            runSql(m_db, QStringLiteral("DELETE FROM station_tags WHERE stationuuid = ?"), {r.stationuuid});
            for (const QString &tag : r.tagList())
                runSql(m_db, QStringLiteral("INSERT INTO station_tags (stationuuid, tag) VALUES (?, ?)"),
                       {r.stationuuid, tag});
        }
        // Runs once per call, even for an empty list, so each upsert raises the version.
        runSql(m_db, QStringLiteral("UPDATE catalogue_state SET version = version + 1 WHERE id = 1"));
    });
}

qint64 StationStore::catalogueVersion()
{
    QSqlQuery query = runSql(m_db, QStringLiteral("SELECT version FROM catalogue_state WHERE id = 1"));
    // Zero when the catalogue_state row is absent.
    return query.next() ? query.value(0).toLongLong() : 0;
}

qint64 StationStore::count()
{
    QSqlQuery query = runSql(m_db, QStringLiteral("SELECT COUNT(*) FROM stations"));
    return query.next() ? query.value(0).toLongLong() : 0;
}

void StationStore::refreshAddresses(const QList<StationRecord> &records)
{
    // A stationuuid that is not stored matches no row and is passed over without error.
    inTransaction(m_db, [&] {
        for (const StationRecord &r : records)
            runSql(m_db, QStringLiteral("UPDATE stations SET url = ?, url_resolved = ?, homepage = ?, favicon = ? "
                                        "WHERE stationuuid = ?"),
                   {r.url, r.urlResolved, r.homepage, r.favicon, r.stationuuid});
    });
}

QList<StationRecord> StationStore::select(const QString &tail, const QVariantList &values)
{
    // The tail is pasted into the SQL text. Caller data must travel in values, bound to the tail's
    // '?' marks in order.
    QSqlQuery query = runSql(m_db, u"SELECT " + stationColumns + u" FROM stations s " + tail, values);
    QList<StationRecord> result;
    while (query.next())
        result << readStation(query);
    return result;
}

QList<StationRecord> StationStore::byTag(const QString &tag, int limit, int offset)
{
    // Trims and lowercases the tag, so " Jazz " looks up "jazz". Ordering by name then stationuuid
    // keeps pages stable when names repeat.
    return select(QStringLiteral("JOIN station_tags t ON t.stationuuid = s.stationuuid WHERE t.tag = ? "
                                 "ORDER BY s.name, s.stationuuid LIMIT ? OFFSET ?"),
                  {tag.trimmed().toLower(), limit, offset});
}

QList<StationRecord> StationStore::byCountry(const QString &country, int limit, int offset)
{
    // SQL's LOWER() folds only ASCII on SQLite and follows the locale on PostgreSQL, and it keeps
    // the index from serving the lookup. Match the stored spellings here, with one Unicode rule
    // for both databases, then ask for exactly those through the index.
    const QString wanted = country.trimmed();
    // Example: "germany" with stored "Germany" and "GERMANY" binds both into IN (?,?), then limit
    // and offset.
    QStringList spellings;
    QSqlQuery names = runSql(m_db, QStringLiteral("SELECT DISTINCT country FROM stations WHERE country <> ''"));
    while (names.next()) {
        const QString stored = names.value(0).toString();
        if (stored.compare(wanted, Qt::CaseInsensitive) == 0)
            spellings << stored;
    }
    // No stored spelling matches, so the second query is skipped.
    if (spellings.isEmpty())
        return {};
    QVariantList values(spellings.cbegin(), spellings.cend());
    values << limit << offset;
    const QString placeholders = QStringList(spellings.size(), QStringLiteral("?")).join(u',');
    return select(u"WHERE s.country IN (" + placeholders + u") ORDER BY s.name, s.stationuuid LIMIT ? OFFSET ?", values);
}

QList<StationRecord> StationStore::topByClicks(int limit)
{
    return select(QStringLiteral("ORDER BY s.clickcount DESC, s.name, s.stationuuid LIMIT ?"), {limit});
}

QList<StationRecord> StationStore::topByVotes(int limit)
{
    return select(QStringLiteral("ORDER BY s.votes DESC, s.name, s.stationuuid LIMIT ?"), {limit});
}

std::pair<QString, QVariantList> StationStore::searchStatement(const QString &text, int limit, int offset)
{
    const QString needle = searchNeedle(text);
    const QString order = QStringLiteral("ORDER BY s.votes DESC, s.name, s.stationuuid LIMIT ? OFFSET ?");
    // A blank text applies no filter: the whole catalogue comes back in vote order.
    if (needle.isEmpty())
        return {order, {limit, offset}};
    // Trigrams need three characters. Counting UCS-4 code points makes a character outside the BMP
    // count once. Shorter needles and PostgreSQL take the LIKE below.
    if (m_db.driverName() == u"QSQLITE" && needle.toUcs4().size() >= 3) {
        // FTS5's trigram index finds the rows that contain the text; a phrase in quotes is literal.
        QString escaped = needle;
        // FTS5 string syntax writes a quote inside a phrase as two quotes.
        escaped.replace(u'"', QStringLiteral("\"\""));
        const QString phrase = u'"' + escaped + u'"';
        // A text that many stations contain is found faster by walking the stations in reply order
        // (an index) until the page is full than by fetching and sorting every match; the index
        // tells cheaply whether there are that many.
        const int common = qMin(20000, qMax(1000, 20 * (limit + offset)));
        QSqlQuery probe = runSql(m_db, QStringLiteral("SELECT COUNT(*) FROM (SELECT rowid FROM station_search "
                                                      "WHERE station_search MATCH ? LIMIT ?)"),
                                 {phrase, common});
        // Fewer matches than common, or no row at all, picks the FTS route. Otherwise control
        // falls through to the LIKE.
        if (!probe.next() || probe.value(0).toInt() < common)
            return {QStringLiteral("WHERE s.rowid IN (SELECT rowid FROM station_search WHERE station_search MATCH ?) ") + order,
                    {phrase, limit, offset}};
    }
    // PostgreSQL's planner picks between its trigram index and the order index for this LIKE.
    return {QStringLiteral("WHERE s.search_text LIKE ? ESCAPE '!' ") + order, {containsPattern(needle), limit, offset}};
}

QList<StationRecord> StationStore::search(const QString &text, int limit, int offset)
{
    const auto [tail, values] = searchStatement(text, limit, offset);
    return select(tail, values);
}

QString StationStore::searchPlan(const QString &text)
{
    // Plans the first page of 50, exactly as search would build it.
    const auto [tail, values] = searchStatement(text, 50, 0);
    const bool sqlite = m_db.driverName() == u"QSQLITE";
    QString statement = (sqlite ? u"EXPLAIN QUERY PLAN SELECT " : u"EXPLAIN SELECT ") + stationColumns + u" FROM stations s " + tail;
    if (!sqlite) {
        // PostgreSQL cannot prepare EXPLAIN: the values go in as literals, quoted by the driver.
        for (const QVariant &value : values) {
            // Values come in placeholder order, and each one replaces the first '?' found.
            QSqlField field(QString(), value.metaType());
            field.setValue(value);
            statement.replace(statement.indexOf(u'?'), 1, m_db.driver()->formatValue(field));
        }
    }
    QSqlQuery query = runSql(m_db, statement, sqlite ? values : QVariantList());
    QStringList lines;
    while (query.next())
        lines << query.value(sqlite ? 3 : 0).toString();
    return lines.join(u'\n');
}

std::optional<QList<StationRecord>> StationStore::similar(const QString &stationuuid, int limit, int offset)
{
    // Checked first so that an unknown station gives none, while a known station with no shared
    // tag gives an empty list.
    QSqlQuery exists = runSql(m_db, QStringLiteral("SELECT 1 FROM stations WHERE stationuuid = ?"), {stationuuid});
    if (!exists.next())
        return std::nullopt;
    // Ranks the other stations by how many tags they share with this one, then by votes. The
    // station itself is excluded, and stations sharing no tag never appear.
    return select(QStringLiteral("JOIN (SELECT t.stationuuid, COUNT(*) AS shared FROM station_tags t "
                                 "WHERE t.tag IN (SELECT tag FROM station_tags WHERE stationuuid = ?) "
                                 "AND t.stationuuid <> ? GROUP BY t.stationuuid) m ON m.stationuuid = s.stationuuid "
                                 "ORDER BY m.shared DESC, s.votes DESC, s.name, s.stationuuid LIMIT ? OFFSET ?"),
                  {stationuuid, stationuuid, limit, offset});
}

QList<NamedCount> StationStore::tags()
{
    // One entry per distinct tag with its station count, alphabetical.
    return readCounts(runSql(m_db, QStringLiteral("SELECT tag, COUNT(*) FROM station_tags GROUP BY tag ORDER BY tag")));
}

QList<NamedCount> StationStore::countries()
{
    // Stations with an empty country are left out of the counts.
    return readCounts(runSql(m_db, QStringLiteral("SELECT country, COUNT(*) FROM stations WHERE country <> '' "
                                                  "GROUP BY country ORDER BY country")));
}

std::optional<qint64> StationStore::registerClick(const QString &stationuuid)
{
    // For an unknown station this updates nothing, and the select below then finds no row.
    runSql(m_db, QStringLiteral("UPDATE stations SET clickcount = clickcount + 1 WHERE stationuuid = ?"), {stationuuid});
    QSqlQuery query = runSql(m_db, QStringLiteral("SELECT clickcount FROM stations WHERE stationuuid = ?"), {stationuuid});
    if (!query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

} // namespace halcyra::server
