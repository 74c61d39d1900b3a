#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <stdexcept>

namespace halcyra::server {

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database cannot be reached now (connection lost and not yet back); the
// request may succeed when retried later.
class DatabaseUnavailable : public StorageError {
public:
    using StorageError::StorageError;
};

// The database is there but could not answer in time: a statement ran past its
// time limit or waited too long for a lock. A retry may succeed.
class DatabaseBusy : public StorageError {
public:
    using StorageError::StorageError;
};

// Prepares `sql`, binds `values` positionally ("?") and executes it; throws
// StorageError on failure (DatabaseBusy when the database ran out of time).
// Values are always bound, never pasted into SQL. A null QString binds as "",
// an invalid QVariant as NULL.
QSqlQuery runSql(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// Values for runSql that are NULL when absent: an empty text, a missing number.
inline QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}
inline QVariant orNull(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Runs `work` inside a transaction, rolled back when it throws.
template<typename Work>
void inTransaction(QSqlDatabase &db, Work &&work)
{
    if (!db.transaction())
        throw StorageError("cannot begin transaction");
    try {
        work();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        // A failed COMMIT can leave the transaction open (PostgreSQL): end it here.
        db.rollback();
        throw StorageError("cannot commit transaction");
    }
}

// Text for a LIKE pattern that matches `needle` anywhere, with '!' as escape.
QString containsPattern(const QString &needle);

} // namespace halcyra::server
