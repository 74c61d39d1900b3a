#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halcyra {

// What one sign-in or renewal obtained from the identity provider. The ID token is only
// checked to be text when present (its signature and claims are not verified); it names the
// user when the service's registration does not (an account registered from another device).
struct OidcTokens {
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> idToken;

    bool operator==(const OidcTokens &) const = default;

    // Reads a token endpoint reply. "access_token" must be a text; "refresh_token" and
    // "id_token" texts or absent; "expires_in" absent or a whole number of seconds, counted
    // from now (the moment the reply was read). A field of the wrong type is a FormatError.
    static OidcTokens fromJson(const QJsonObject &json);
};

} // namespace halcyra
