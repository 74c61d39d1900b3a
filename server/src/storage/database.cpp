#include "storage/database.h"

#include "storage/migrations.h"
#include "storage/sql.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace halcyra::server {

namespace {

// Any fixed number; every node uses the same one.
constexpr qint64 migrationLockKey = 0x48616c6379726101;

} // namespace

Database::Database(const QString &url, int statementTimeoutMs)
    : m_connectionName(QStringLiteral("halcyra-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (url.startsWith(u"sqlite:")) {
        const QString path = url.mid(7);
        if (path.isEmpty())
            throw StorageError("sqlite: needs a file path");
        QDir().mkpath(QFileInfo(path).absolutePath());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_db.setDatabaseName(path);
        m_kind = Kind::sqlite;
    } else if (url.startsWith(u"postgres://") || url.startsWith(u"postgresql://")) {
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid())
            throw StorageError("malformed PostgreSQL address");
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        const QString socketDir = QUrlQuery(parsed).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
        m_db.setHostName(socketDir.isEmpty() ? parsed.host() : socketDir);
        if (parsed.port() > 0)
            m_db.setPort(parsed.port());
        m_db.setUserName(parsed.userName(QUrl::FullyDecoded));
        m_db.setPassword(parsed.password(QUrl::FullyDecoded));
        m_db.setDatabaseName(parsed.path(QUrl::FullyDecoded).mid(1));
        m_db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        m_kind = Kind::postgres;
    } else {
        throw StorageError("unknown database address (use sqlite:PATH or postgres://...)");
    }
    if (!m_db.isValid())
        throw StorageError("SQL driver not available: " + m_db.lastError().text().toStdString());
    if (!m_db.open())
        throw StorageError("cannot open database: " + m_db.lastError().text().toStdString());
    if (m_kind == Kind::sqlite) {
        runSql(m_db, QStringLiteral("PRAGMA foreign_keys = ON"));
        runSql(m_db, QStringLiteral("PRAGMA journal_mode = WAL"));
        runSql(m_db, QStringLiteral("PRAGMA busy_timeout = 5000"));
    } else if (statementTimeoutMs > 0) {
        runSql(m_db, QStringLiteral("SET statement_timeout = %1").arg(statementTimeoutMs));
    }
}

bool Database::isAlive()
{
    if (!m_db.isOpen())
        return false;
    if (m_db.isOpen() && m_kind == Kind::sqlite)
        return true;
    QSqlQuery probe(m_db);
    return probe.exec(QStringLiteral("SELECT 1"));
}

Database::~Database()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

int Database::schemaVersion()
{
    runSql(m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version ("
                                "version INTEGER PRIMARY KEY, description TEXT NOT NULL, applied_at TEXT NOT NULL)"));
    QSqlQuery query = runSql(m_db, QStringLiteral("SELECT MAX(version) FROM schema_version"));
    return query.next() ? query.value(0).toInt() : 0;
}

void Database::migrate()
{
    if (m_kind == Kind::postgres) {
        runSql(m_db, QStringLiteral("SELECT pg_advisory_lock(%1)").arg(migrationLockKey));
        try {
            migrateLocked();
        } catch (...) {
            runSql(m_db, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(migrationLockKey));
            throw;
        }
        runSql(m_db, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(migrationLockKey));
        return;
    }
    migrateLocked();
}

void Database::migrateLocked()
{
    const int current = schemaVersion();
    for (const Migration &migration : migrations()) {
        if (migration.version <= current)
            continue;
        inTransaction(m_db, [&] {
            for (const QString &statement : migration.statementsFor(m_kind == Kind::postgres))
                runSql(m_db, statement);
            runSql(m_db, QStringLiteral("INSERT INTO schema_version (version, description, applied_at) VALUES (?, ?, ?)"),
                   {migration.version, migration.description,
                    QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
        });
    }
}

} // namespace halcyra::server
