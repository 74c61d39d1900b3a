/*
 * Stores each user's own stations, the now-playing record and feedback entries, with every
 * statement keyed by the user's id. Each put or update of a station stores a new random version
 * string. Timestamps are UTC ISO text made here, not by the database. lockUser belongs inside the
 * caller's transaction, before a quota check made with myStationCount and the putMyStation that
 * follows it.
 */
#include "storage/user_data_store.h"

#include "directory/station_record.h"
#include "storage/sql.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUuid>

namespace halcyra::server {

namespace {

const QString myStationColumns = QStringLiteral(
    "stationuuid, name, url, url_resolved, favicon, homepage, country, countrycode, tags, codec, bitrate, "
    "description, version");

// Indices follow myStationColumns, where bitrate is column 10 and description 11. That is why they
// appear out of order here.
MyStation readMyStation(const QSqlQuery &q)
{
    return MyStation{.stationuuid = q.value(0).toString(), .name = q.value(1).toString(),
                     .url = q.value(2).toString(), .urlResolved = q.value(3).toString(),
                     .favicon = q.value(4).toString(), .homepage = q.value(5).toString(),
                     .country = q.value(6).toString(), .countrycode = q.value(7).toString(),
                     .tags = q.value(8).toString(), .codec = q.value(9).toString(),
                     .description = q.value(11).toString(), .bitrate = q.value(10).toInt(),
                     .version = q.value(12).toString()};
}

QString nowUtc()
{
    // Whole seconds, so several writes in one second share a timestamp.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

QString newId()
{
    // Serves both as a row id and as a version token.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

QJsonObject MyStation::toJson() const
{
    // Adds version to the station keys that stationJson gives.
    QJsonObject json = stationJson(*this);
    json.insert(QStringLiteral("version"), version);
    return json;
}

UserDataStore::UserDataStore(QSqlDatabase &db)
    : m_db(db)
{
}

QList<MyStation> UserDataStore::myStations(const QString &userId, int limit, int offset)
{
    // Ties in created_at, for example two stations added in the same second, are broken by
    // stationuuid so paging stays stable.
    QSqlQuery q = runSql(m_db, u"SELECT " + myStationColumns + u" FROM my_stations WHERE user_id = ? "
                               u"ORDER BY created_at, stationuuid LIMIT ? OFFSET ?", {userId, limit, offset});
    QList<MyStation> result;
    while (q.next())
        result << readMyStation(q);
    return result;
}

qint64 UserDataStore::myStationCount(const QString &userId)
{
    QSqlQuery q = runSql(m_db, QStringLiteral("SELECT COUNT(*) FROM my_stations WHERE user_id = ?"), {userId});
    // Zero when the user has none.
    return q.next() ? q.value(0).toLongLong() : 0;
}

std::optional<MyStation> UserDataStore::myStation(const QString &userId, const QString &stationuuid)
{
    QSqlQuery q = runSql(m_db, u"SELECT " + myStationColumns + u" FROM my_stations WHERE user_id = ? AND stationuuid = ?",
                         {userId, stationuuid});
    if (!q.next())
        return std::nullopt;
    return readMyStation(q);
}

void UserDataStore::lockUser(const QString &userId)
{
    // A no-op update that still writes the user's row, which takes the lock. An unknown id matches
    // no row.
    runSql(m_db, QStringLiteral("UPDATE users SET id = id WHERE id = ?"), {userId});
}

MyStation UserDataStore::putMyStation(const QString &userId, MyStation s)
{
    // The version the caller sent is discarded; the stored and returned one is always new.
    s.version = newId();
    const QString now = nowUtc();
    // created_at is left out of the conflict update, so a replaced station keeps its place in the
    // myStations order.
    runSql(m_db,
           QStringLiteral("INSERT INTO my_stations (user_id, stationuuid, name, url, url_resolved, favicon, homepage, "
                          "country, countrycode, tags, codec, bitrate, description, version, created_at, updated_at) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                          "ON CONFLICT (user_id, stationuuid) DO UPDATE SET name = excluded.name, url = excluded.url, "
                          "url_resolved = excluded.url_resolved, favicon = excluded.favicon, homepage = excluded.homepage, "
                          "country = excluded.country, countrycode = excluded.countrycode, tags = excluded.tags, "
                          "codec = excluded.codec, bitrate = excluded.bitrate, description = excluded.description, "
                          "version = excluded.version, updated_at = excluded.updated_at"),
           {userId, s.stationuuid, s.name, s.url, s.urlResolved, s.favicon, s.homepage, s.country, s.countrycode,
            s.tags, s.codec, s.bitrate, s.description, s.version, now, now});
    return s;
}

std::optional<MyStation> UserDataStore::updateMyStation(const QString &userId, MyStation s)
{
    s.version = newId();
    QSqlQuery q = runSql(m_db,
                         QStringLiteral("UPDATE my_stations SET name = ?, url = ?, url_resolved = ?, favicon = ?, "
                                        "homepage = ?, country = ?, countrycode = ?, tags = ?, codec = ?, bitrate = ?, "
                                        "description = ?, version = ?, updated_at = ? WHERE user_id = ? AND stationuuid = ?"),
                         {s.name, s.url, s.urlResolved, s.favicon, s.homepage, s.country, s.countrycode, s.tags,
                          s.codec, s.bitrate, s.description, s.version, nowUtc(), userId, s.stationuuid});
    // No row for this user and station: nothing is stored and the result is none.
    if (q.numRowsAffected() < 1)
        return std::nullopt;
    return s;
}

bool UserDataStore::deleteMyStation(const QString &userId, const QString &stationuuid)
{
    QSqlQuery q = runSql(m_db, QStringLiteral("DELETE FROM my_stations WHERE user_id = ? AND stationuuid = ?"),
                         {userId, stationuuid});
    return q.numRowsAffected() > 0;
}

QJsonObject UserDataStore::putNowPlaying(const QString &userId, QJsonObject record)
{
    const QString now = nowUtc();
    // Server time overwrites any updated_at the client sent. It is stored inside the JSON text and
    // in its own column.
    record.insert(QStringLiteral("updated_at"), now);
    runSql(m_db,
           QStringLiteral("INSERT INTO now_playing (user_id, record, updated_at) VALUES (?, ?, ?) "
                          "ON CONFLICT (user_id) DO UPDATE SET record = excluded.record, updated_at = excluded.updated_at"),
           {userId, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)), now});
    return record;
}

std::optional<QJsonObject> UserDataStore::nowPlaying(const QString &userId)
{
    QSqlQuery q = runSql(m_db, QStringLiteral("SELECT record FROM now_playing WHERE user_id = ?"), {userId});
    if (!q.next())
        return std::nullopt;
    // Stored text that does not parse as a JSON object yields an empty object, not none.
    return QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object();
}

QString UserDataStore::addFeedback(const FeedbackEntry &e)
{
    const QString id = newId();
    runSql(m_db,
           QStringLiteral("INSERT INTO feedback (id, user_id, message, contact, app_version, platform, device_info, "
                          "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
           {id, e.userId.isEmpty() ? QVariant() : QVariant(e.userId), e.message, e.contact, e.appVersion, e.platform,
            e.deviceInfo, nowUtc()});
    // The generated id is returned so the caller can report it.
    return id;
}

} // namespace halcyra::server
