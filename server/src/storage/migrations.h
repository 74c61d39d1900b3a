#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace halcyra::server {

// One schema step. `statements` use the SQL that SQLite and PostgreSQL share;
// the others run only on their database (indexes that only one of them has).
struct Migration {
    int version;
    QString description;
    QStringList statements;
    QStringList sqliteOnly;
    QStringList postgresOnly;

    QStringList statementsFor(bool postgres) const { return statements + (postgres ? postgresOnly : sqliteOnly); }
};

// Every step in order; append new ones, never edit an applied one.
const QList<Migration> &migrations();

} // namespace halcyra::server
