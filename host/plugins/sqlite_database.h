#pragma once

#include <QSqlDatabase>
#include <QString>

namespace halcyra::host {

// An SQLite database file under the data folder, one connection per name.
QSqlDatabase openSqliteDatabase(const QString &dataDir, const QString &name);

} // namespace halcyra::host
