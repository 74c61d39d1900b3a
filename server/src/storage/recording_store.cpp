/*
 * Keeps per-user recording metadata in the recordings table, where every query filters on user_id
 * together with the recording id. Rows map to Recording through the fixed recordingColumns list
 * and read(); tags are stored as one compact JSON array text and parsed back on read. put writes
 * the whole record, while describe changes only the texts and updateFile only the file facts.
 */
#include "storage/recording_store.h"

#include "storage/sql.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace halcyra::server {

namespace {

// read() reads these by index, so order changes must be made in both places.
const QString recordingColumns = QStringLiteral(
    "id, station_name, stationuuid, track_title, description, tags, codec, stream_content_type, bitrate, "
    "started_at, ended_at, file_size, content_type, file_version");

// For tags "jazz" and "live" the stored text is ["jazz","live"]; an empty list stores [].
QString tagsText(const QStringList &tags)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(tags)).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON array yields an empty array and so no tags; a non-string element becomes
// an empty tag.
QStringList tagsFrom(const QString &text)
{
    QStringList tags;
    for (const QJsonValue &tag : QJsonDocument::fromJson(text.toUtf8()).array())
        tags << tag.toString();
    return tags;
}

// tags (column 5) is read after codec (6) and stream_content_type (7) because designated
// initializers follow Recording's field order.
Recording read(const QSqlQuery &q)
{
    return Recording{.id = q.value(0).toString(), .stationName = q.value(1).toString(),
                     .stationuuid = q.value(2).toString(), .trackTitle = q.value(3).toString(),
                     .description = q.value(4).toString(), .codec = q.value(6).toString(),
                     .streamContentType = q.value(7).toString(), .tags = tagsFrom(q.value(5).toString()),
                     .bitrate = q.value(8).toLongLong(), .startedAt = q.value(9).toString(),
                     .endedAt = q.value(10).toString(), .fileSize = q.value(11).toLongLong(),
                     .contentType = q.value(12).toString(), .fileVersion = q.value(13).toString()};
}

} // namespace

RecordingStore::RecordingStore(QSqlDatabase &db)
    : m_db(db)
{
}

// created_at is only set on insert, so replacing a recording through put keeps its place in this
// list.
QList<Recording> RecordingStore::list(const QString &userId)
{
    QSqlQuery q = runSql(m_db, u"SELECT " + recordingColumns + u" FROM recordings WHERE user_id = ? ORDER BY created_at, id",
                         {userId});
    QList<Recording> result;
    while (q.next())
        result << read(q);
    return result;
}

std::optional<Recording> RecordingStore::find(const QString &userId, const QString &id)
{
    QSqlQuery q = runSql(m_db, u"SELECT " + recordingColumns + u" FROM recordings WHERE user_id = ? AND id = ?", {userId, id});
    if (!q.next())
        return std::nullopt;
    return read(q);
}

// COALESCE gives 0 when no rows match. With recordings of 100 and 200 bytes and exceptId naming
// the second, the result is 100; an exceptId that matches nothing excludes nothing.
qint64 RecordingStore::bytesUsed(const QString &userId, const QString &exceptId)
{
    QSqlQuery q = runSql(m_db, QStringLiteral("SELECT COALESCE(SUM(file_size), 0) FROM recordings WHERE user_id = ? AND id <> ?"),
                         {userId, exceptId});
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The existence check and the upsert run inside the same inTransaction call; the returned flag
// comes from that check.
bool RecordingStore::put(const QString &userId, const Recording &r)
{
    bool existed = false;
    inTransaction(m_db, [&] {
        existed = runSql(m_db, QStringLiteral("SELECT 1 FROM recordings WHERE user_id = ? AND id = ?"), {userId, r.id}).next();
        runSql(m_db,
               QStringLiteral("INSERT INTO recordings (user_id, id, station_name, stationuuid, track_title, description, "
                              "tags, codec, stream_content_type, bitrate, started_at, ended_at, file_size, content_type, "
                              "file_version, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                              "ON CONFLICT (user_id, id) DO UPDATE SET station_name = excluded.station_name, "
                              "stationuuid = excluded.stationuuid, track_title = excluded.track_title, "
                              "description = excluded.description, tags = excluded.tags, codec = excluded.codec, "
                              "stream_content_type = excluded.stream_content_type, bitrate = excluded.bitrate, "
                              "started_at = excluded.started_at, ended_at = excluded.ended_at, "
                              "file_size = excluded.file_size, content_type = excluded.content_type, "
                              "file_version = excluded.file_version"),
               {userId, r.id, r.stationName, r.stationuuid, r.trackTitle, r.description, tagsText(r.tags), r.codec,
                r.streamContentType, r.bitrate, r.startedAt, orNull(r.endedAt), r.fileSize, r.contentType,
                r.fileVersion, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)});
    });
    return existed;
}

std::optional<Recording> RecordingStore::describe(const QString &userId, const QString &id, const QString &trackTitle,
                                                  const QString &stationName, const QString &description,
                                                  const QStringList &tags)
{
    // Only the four text columns change; file fields and created_at stay.
    QSqlQuery q = runSql(m_db,
                         QStringLiteral("UPDATE recordings SET track_title = ?, station_name = ?, description = ?, "
                                        "tags = ? WHERE user_id = ? AND id = ?"),
                         {trackTitle, stationName, description, tagsText(tags), userId, id});
    // No row updated means no recording with this id for this user.
    if (q.numRowsAffected() < 1)
        return std::nullopt;
    return find(userId, id);
}

void RecordingStore::updateFile(const QString &userId, const Recording &r)
{
    // A missing row is not reported: the update simply touches nothing.
    runSql(m_db,
           QStringLiteral("UPDATE recordings SET started_at = ?, ended_at = ?, file_size = ?, file_version = ? "
                          "WHERE user_id = ? AND id = ?"),
           {r.startedAt, orNull(r.endedAt), r.fileSize, r.fileVersion, userId, r.id});
}

bool RecordingStore::remove(const QString &userId, const QString &id)
{
    // True only when a row of this user was deleted.
    return runSql(m_db, QStringLiteral("DELETE FROM recordings WHERE user_id = ? AND id = ?"), {userId, id})
               .numRowsAffected()
        > 0;
}

} // namespace halcyra::server
