#include "storage/sql.h"

#include <QSqlError>

namespace halcyra::server {

namespace {

// Codes that say "not now" rather than "wrong": PostgreSQL's query_canceled (the
// statement_timeout) and lock_not_available, SQLite's BUSY and LOCKED.
bool outOfTime(const QSqlDatabase &db, const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (db.driverName() == QLatin1String("QPSQL"))
        return code == QLatin1String("57014") || code == QLatin1String("55P03");
    if (db.driverName() == QLatin1String("QSQLITE"))
        return code == QLatin1String("5") || code == QLatin1String("6");
    return false;
}

[[noreturn]] void fail(const QSqlDatabase &db, const QSqlQuery &query, const char *what)
{
    const std::string message = what + query.lastError().text().toStdString();
    if (outOfTime(db, query.lastError()))
        throw DatabaseBusy(message);
    throw StorageError(message);
}

} // namespace

QSqlQuery runSql(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (values.isEmpty()) {
        // Fixed statements (DDL among them, which PostgreSQL cannot prepare) run as they are.
        if (!query.exec(sql))
            fail(db, query, "SQL failed: ");
        return query;
    }
    if (!query.prepare(sql))
        fail(db, query, "SQL prepare failed: ");
    for (const QVariant &value : values) {
        // A null text is an empty text here; SQL NULL is spelled as an invalid QVariant.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.addBindValue(QStringLiteral(""));
        else
            query.addBindValue(value);
    }
    if (!query.exec())
        fail(db, query, "SQL failed: ");
    return query;
}

QString containsPattern(const QString &needle)
{
    QString escaped;
    escaped.reserve(needle.size() + 2);
    for (const QChar c : needle) {
        if (c == u'!' || c == u'%' || c == u'_')
            escaped += u'!';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

} // namespace halcyra::server
