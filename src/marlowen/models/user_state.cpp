/*
 * Maps each optional text field of UserState to its JSON key through one table of member pointers
 * that both toJson and fromJson walk, so the keys and their order are kept in one place. A new
 * field needs only a new row here.
 */
#include "user_state.h"

#include "core/errors.h"

#include <QJsonValue>

namespace halcyra {

namespace {

struct Field {
    QLatin1String key;
    std::optional<QString> UserState::*member;
};

constexpr Field fields[] = {
    {QLatin1String("username"), &UserState::username},
    {QLatin1String("user_id"), &UserState::userId},
    {QLatin1String("oidc_sub"), &UserState::oidcSub},
    {QLatin1String("display_name"), &UserState::displayName},
    {QLatin1String("email"), &UserState::email},
};

} // namespace

QJsonObject UserState::toJson() const
{
    QJsonObject json;
    for (const Field &field : fields) {
        if (const auto &value = this->*field.member)
            json.insert(field.key, *value);
    }
    return json;
}

UserState UserState::fromJson(const QJsonObject &json)
{
    UserState user;
    for (const Field &field : fields) {
        const QJsonValue value = json.value(field.key);
        // A missing or null key leaves the member absent.
        if (value.isUndefined() || value.isNull())
            continue;
        // A number, bool, array or object throws, naming the key.
        if (!value.isString())
            throw FormatError(QStringLiteral("User record: \"") + field.key + QStringLiteral("\" must be a text"));
        user.*field.member = value.toString();
    }
    return user;
}

} // namespace halcyra
