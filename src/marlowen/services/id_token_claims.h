#pragma once

#include <QString>

#include <optional>

namespace halcyra {

// The name an ID token gives its user: "preferred_username", else "sub". The token's
// signature is not checked: it came from the token endpoint over the same connection as the
// access token, and the name is only shown, never trusted for access. Anything that is not a
// readable JWT payload gives none.
struct IdTokenUser {
    QString subject;
    QString name;
    bool operator==(const IdTokenUser &) const = default;
};

std::optional<IdTokenUser> idTokenUser(const QString &idToken);

} // namespace halcyra
