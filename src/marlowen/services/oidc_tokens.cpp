/*
 * Turns a token endpoint's JSON reply into OidcTokens: "access_token" must be text,
 * "refresh_token" and "id_token" are optional texts, and the relative "expires_in" becomes an
 * absolute time on the scheduler's clock. Any value of the wrong type throws FormatError.
 */
#include "oidc_tokens.h"

#include "core/errors.h"
#include "core/scheduler.h"

#include <QJsonValue>

#include <cmath>

namespace halcyra {

namespace {

// Ten years: anything longer is not a lifetime but a broken reply, and would overflow dates.
constexpr double maxLifetimeSeconds = 10.0 * 366 * 24 * 3600;

FormatError wrongType(QStringView key, QStringView expected)
{
    return FormatError(QStringLiteral("Token response: \"") + key + QStringLiteral("\" must be ") + expected);
}

std::optional<QString> optionalText(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    // JSON null is read like a missing key, so {"refresh_token": null} gives none rather than an
    // error.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw wrongType(key, u"a text");
    return value.toString();
}

std::optional<QDateTime> expiryFrom(const QJsonObject &json)
{
    const QJsonValue value = json.value(u"expires_in");
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const double seconds = value.toDouble(-1);
    if (!value.isDouble() || std::trunc(seconds) != seconds || seconds < 0 || seconds > maxLifetimeSeconds)
        throw wrongType(u"expires_in", u"a whole number of seconds");
    return Scheduler::current().now().addSecs(static_cast<qint64>(seconds));
}

} // namespace

OidcTokens OidcTokens::fromJson(const QJsonObject &json)
{
    const QJsonValue access = json.value(u"access_token");
    if (!access.isString())
        throw wrongType(u"access_token", u"a text");
    OidcTokens tokens{.accessToken = access.toString(), .refreshToken = optionalText(json, u"refresh_token")};
    tokens.idToken = optionalText(json, u"id_token");
    tokens.expiresAt = expiryFrom(json);
    return tokens;
}

} // namespace halcyra
