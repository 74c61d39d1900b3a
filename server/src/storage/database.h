#pragma once

#include <QSqlDatabase>
#include <QString>

namespace halcyra::server {

// The one database connection of the process (SQLite or PostgreSQL).
class Database {
public:
    enum class Kind { sqlite, postgres };

    // `url`: "sqlite:PATH", "postgres://user@/db?host=/socket/dir" or
    // "postgres://user:password@host:port/db". Throws StorageError.
    explicit Database(const QString &url);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QSqlDatabase &handle() { return m_db; }
    Kind kind() const { return m_kind; }

    // Applies the migrations that are newer than the stored schema version.
    void migrate();
    int schemaVersion();

private:
    QString m_connectionName;
    QSqlDatabase m_db;
    Kind m_kind = Kind::sqlite;
};

} // namespace halcyra::server
