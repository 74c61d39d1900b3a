/*
 * Pulls the user's subject and display name out of a JWT's middle section by base64url-decoding it
 * and reading two JSON text claims, giving none at the first step that does not fit.
 */
#include "id_token_claims.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace halcyra {

namespace {

// Far above any real ID token; a larger one is not decoded at all.
constexpr qsizetype maxIdTokenLength = 16 * 1024;

QString textClaim(const QJsonObject &claims, QStringView key)
{
    // Values that are not text, such as numbers, read as empty, so a numeric "sub" counts as
    // missing.
    const QJsonValue value = claims.value(key);
    return value.isString() ? value.toString().trimmed() : QString();
}

} // namespace

std::optional<IdTokenUser> idTokenUser(const QString &idToken)
{
    if (idToken.size() > maxIdTokenLength)
        return std::nullopt;
    const QStringList parts = idToken.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    // AbortOnBase64DecodingErrors makes a payload with characters outside the base64url alphabet
    // fail outright instead of half-decoding.
    const auto payload = QByteArray::fromBase64Encoding(parts.at(1).toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*payload);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject claims = document.object();
    const QString subject = textClaim(claims, u"sub");
    if (subject.isEmpty())
        return std::nullopt;
    const QString preferred = textClaim(claims, u"preferred_username");
    // A "preferred_username" of only spaces trims to empty, so the name falls back to the subject:
    // {"sub":"u1","preferred_username":"  "} gives name "u1".
    return IdTokenUser{.subject = subject, .name = preferred.isEmpty() ? subject : preferred};
}

} // namespace halcyra
