#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halcyra {

// The registered user as this app knows it; the record with every field absent stands for
// "nobody".
struct UserState {
    std::optional<QString> username;
    std::optional<QString> userId;
    std::optional<QString> oidcSub;
    std::optional<QString> displayName;
    std::optional<QString> email;

    bool isEmpty() const { return !username && !userId && !oidcSub && !displayName && !email; }
    bool operator==(const UserState &) const = default;

    // Only the fields that are present, in declaration order; the empty record gives {}.
    QJsonObject toJson() const;
    // Each value must be a text or null (absent); any other type is a FormatError.
    static UserState fromJson(const QJsonObject &json);
};

} // namespace halcyra
