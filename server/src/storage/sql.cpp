#include "storage/sql.h"

#include <QSqlError>

namespace halcyra::server {

QSqlQuery runSql(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (values.isEmpty()) {
        // Fixed statements (DDL among them, which PostgreSQL cannot prepare) run as they are.
        if (!query.exec(sql))
            throw StorageError("SQL failed: " + query.lastError().text().toStdString());
        return query;
    }
    if (!query.prepare(sql))
        throw StorageError("SQL prepare failed: " + query.lastError().text().toStdString());
    for (const QVariant &value : values) {
        // A null text is an empty text here; SQL NULL is spelled as an invalid QVariant.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.addBindValue(QStringLiteral(""));
        else
            query.addBindValue(value);
    }
    if (!query.exec())
        throw StorageError("SQL failed: " + query.lastError().text().toStdString());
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
