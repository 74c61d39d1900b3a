#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace halcyra::server {

// One schema step. Statements use the SQL that SQLite and PostgreSQL share.
struct Migration {
    int version;
    QString description;
    QStringList statements;
};

// Every step in order; append new ones, never edit an applied one.
const QList<Migration> &migrations();

} // namespace halcyra::server
