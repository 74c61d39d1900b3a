#pragma once

#include "marlowen/models/settings.h"
#include "marlowen/models/user_state.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace halcyra {

// The account in memory. The durable copy of the refresh token is in the keychain.
struct MarlowenState {
    UserState user;
    SettingsState settings;
    bool hydrated = false;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QDateTime> tokenExpiry;
    // Set by an explicit sign-out; blocks automatic sign-in until a sign-in or renewal succeeds.
    bool signedOut = false;

    struct Changes {
        std::optional<UserState> user;
        std::optional<SettingsState> settings;
        std::optional<bool> hydrated;
        std::optional<QString> accessToken;
        std::optional<QString> refreshToken;
        std::optional<QDateTime> tokenExpiry;
        std::optional<bool> signedOut;
        bool clearAccessToken = false;
        bool clearRefreshToken = false;
        bool clearTokenExpiry = false;
    };
    MarlowenState copyWith(const Changes &changes) const;

    // An access token that has not expired (a token without expiry never does).
    bool isOidcAuthenticated(const QDateTime &now) const;
    bool isOidcAuthenticated() const;

    bool operator==(const MarlowenState &) const = default;
};

} // namespace halcyra
