#include "storage/user_store.h"

#include "storage/sql.h"

#include <QDateTime>
#include <QUuid>

namespace halcyra::server {

UserStore::UserStore(QSqlDatabase &db)
    : m_db(db)
{
}

std::optional<UserRecord> UserStore::findBySubject(const QString &subject)
{
    QSqlQuery query = runSql(m_db, QStringLiteral("SELECT id, subject, username FROM users WHERE subject = ?"), {subject});
    if (!query.next())
        return std::nullopt;
    return UserRecord{.id = query.value(0).toString(),
                      .subject = query.value(1).toString(),
                      .username = query.value(2).toString()};
}

std::optional<UserRecord> UserStore::create(const QString &subject, const QString &username)
{
    // One statement, so that two nodes creating the same account at once do not both succeed
    // (nor fail on the unique subject): the second one inserts nothing.
    UserRecord user{.id = QUuid::createUuid().toString(QUuid::WithoutBraces), .subject = subject, .username = username};
    QSqlQuery query = runSql(m_db,
                             QStringLiteral("INSERT INTO users (id, subject, username, created_at) VALUES (?, ?, ?, ?) "
                                            "ON CONFLICT (subject) DO NOTHING"),
                             {user.id, user.subject, username.isEmpty() ? QVariant() : QVariant(username),
                              QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    if (query.numRowsAffected() < 1)
        return std::nullopt;
    return user;
}

UserRecord UserStore::ensure(const QString &subject, const QString &username)
{
    if (auto existing = findBySubject(subject))
        return *existing;
    if (auto created = create(subject, username))
        return *created;
    if (auto raced = findBySubject(subject)) // created meanwhile by another request or node
        return *raced;
    throw StorageError("account could not be created");
}

} // namespace halcyra::server
