#pragma once

#include <QSqlDatabase>
#include <QString>

namespace halcyra::server {

// One database connection (SQLite or PostgreSQL), used by one thread only.
class Database {
public:
    enum class Kind { sqlite, postgres };

    // `url`: "sqlite:PATH", "postgres://user@/db?host=/socket/dir" or
    // "postgres://user:password@host:port/db". Throws StorageError.
    // PostgreSQL statements (lock waits included) are cancelled after `statementTimeoutMs`.
    explicit Database(const QString &url, int statementTimeoutMs = 0);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QSqlDatabase &handle() { return m_db; }
    Kind kind() const { return m_kind; }

    // Applies the migrations that are newer than the stored schema version; on
    // PostgreSQL under an advisory lock, so that nodes starting together take turns.
    void migrate();
    // False when the connection is gone (the server went away or ended it).
    bool isAlive();
    int schemaVersion();

private:
    void migrateLocked();

    QString m_connectionName;
    QSqlDatabase m_db;
    Kind m_kind = Kind::sqlite;
};

} // namespace halcyra::server
