#pragma once

#include "recordings/recording.h"

#include <QList>
#include <QSqlDatabase>

#include <optional>

namespace halcyra::server {

// Recording metadata. Every call takes the owner's id: a recording of another
// user is never found, changed or removed.
class RecordingStore {
public:
    explicit RecordingStore(QSqlDatabase &db);

    QList<Recording> list(const QString &userId);
    std::optional<Recording> find(const QString &userId, const QString &id);
    // Bytes the user's recordings take, leaving out `exceptId` (the one an upload replaces).
    qint64 bytesUsed(const QString &userId, const QString &exceptId);
    // Inserts or replaces the whole record; true when it replaced one.
    bool put(const QString &userId, const Recording &recording);
    // The new texts; none when the user has no such recording.
    std::optional<Recording> describe(const QString &userId, const QString &id, const QString &trackTitle,
                                      const QString &stationName, const QString &description, const QStringList &tags);
    // After the file changed (crop).
    void updateFile(const QString &userId, const Recording &recording);
    bool remove(const QString &userId, const QString &id);

private:
    QSqlDatabase &m_db;
};

} // namespace halcyra::server
