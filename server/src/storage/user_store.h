#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace halcyra::server {

struct UserRecord {
    QString id;
    QString subject;
    QString username; // empty when the identity provider gave none
};

// Accounts, keyed by the identity provider's subject.
class UserStore {
public:
    explicit UserStore(QSqlDatabase &db);

    std::optional<UserRecord> findBySubject(const QString &subject);
    // Creates the account; none when the subject is already registered.
    std::optional<UserRecord> create(const QString &subject, const QString &username);
    // The account of `subject`, created on first use.
    UserRecord ensure(const QString &subject, const QString &username);

private:
    QSqlDatabase &m_db;
};

} // namespace halcyra::server
