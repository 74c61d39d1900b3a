/*
 * Opens a named Qt SQLite connection whose file lies in the data folder, or reuses it. The folder
 * is created first if it does not exist.
 */
#include "sqlite_database.h"

#include "core/errors.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlError>

namespace halcyra::host {

QSqlDatabase openSqliteDatabase(const QString &dataDir, const QString &name)
{
    // The name becomes a file name: keep it to a plain word.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!plainName.match(name).hasMatch())
        throw ArgumentError(QStringLiteral("Not a valid database name: ") + name);
    // A name that is already added returns its existing connection, so a later call with another
    // dataDir still gets the first file.
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QDir().mkpath(dataDir);
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // For example, the name "library" gives the file library.sqlite inside dataDir.
    database.setDatabaseName(QDir(dataDir).filePath(name + QStringLiteral(".sqlite")));
    if (!database.open())
        throw AppError(QStringLiteral("Could not open the database %1: %2").arg(name, database.lastError().text()));
    return database;
}

} // namespace halcyra::host
