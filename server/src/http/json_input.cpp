/*
 * Reads and checks client input for handlers: the JSON body as an object, typed fields from it,
 * integer query parameters and web addresses. Each failed check throws ApiError, so a handler
 * reads its fields in order and stops at the first bad one. Field problems are 422s built by
 * invalidField; body and query problems are 400 or 415.
 */
#include "http/json_input.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>

#include <cmath>

namespace halcyra::server::json {

namespace {

// The message quotes the key first: key "title" with problem "is required" gives "title" is
// required. Being noreturn, it needs no return after it in callers.
[[noreturn]] void invalidField(const QString &key, const QString &problem)
{
    throw ApiError(422, QStringLiteral("invalid_field"), u'"' + key + u"\" " + problem);
}

} // namespace

QJsonObject bodyObject(const ApiRequest &request)
{
    // The type is lowered and compared by prefix, so parameters such as charset pass; a request
    // with no Content-Type is read as JSON too.
    const QByteArray type = request.header("content-type").toLower();
    if (!type.isEmpty() && !type.startsWith("application/json"))
        throw ApiError(415, QStringLiteral("unsupported_media_type"), QStringLiteral("Expected application/json"));
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw ApiError(400, QStringLiteral("invalid_json"), QStringLiteral("Malformed JSON: ") + parseError.errorString());
    // Valid JSON that is an array or a scalar is refused as well.
    if (!document.isObject())
        throw ApiError(400, QStringLiteral("invalid_json"), QStringLiteral("Expected a JSON object"));
    return document.object();
}

QString optionalString(const QJsonObject &object, const QString &key, qsizetype maxLength)
{
    const QJsonValue value = object.value(key);
    // Absent and null both give an empty string, so a caller cannot tell them from an empty value.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        invalidField(key, QStringLiteral("must be a string"));
    const QString text = value.toString();
    // The length counts UTF-16 code units, so a character outside the Basic Multilingual Plane
    // counts as two.
    if (text.size() > maxLength)
        invalidField(key, QStringLiteral("is longer than %1 characters").arg(maxLength));
    if (text.contains(QChar(0))) // PostgreSQL cannot store it, SQLite would cut the text there
        invalidField(key, QStringLiteral("must not contain a NUL character"));
    return text;
}

QString requiredString(const QJsonObject &object, const QString &key, qsizetype maxLength)
{
    const QString text = optionalString(object, key, maxLength);
    // Whitespace-only text counts as missing, but text that passes is returned untrimmed.
    if (text.trimmed().isEmpty())
        invalidField(key, QStringLiteral("is required"));
    return text;
}

std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key, qint64 min, qint64 max)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::trunc(number))
        invalidField(key, QStringLiteral("must be an integer"));
    // Compared as a double first: converting one outside qint64's range is undefined.
    if (!(number >= static_cast<double>(min) && number <= static_cast<double>(max)))
        invalidField(key, QStringLiteral("must be between %1 and %2").arg(min).arg(max));
    return static_cast<qint64>(number);
}

bool requiredBool(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // A missing key is not a boolean either, so this field can never be left out.
    if (!value.isBool())
        invalidField(key, QStringLiteral("must be a boolean"));
    return value.toBool();
}

QJsonObject requiredObject(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        invalidField(key, QStringLiteral("must be an object"));
    return value.toObject();
}

int queryInteger(const ApiRequest &request, const QString &key, int defaultValue, int min, int max)
{
    if (!request.hasQuery(key))
        return defaultValue;
    bool ok = false;
    const int value = request.queryValue(key).toInt(&ok);
    // Example: limit=500 with a maximum of 100, or an empty or non-numeric value, gives a 400
    // naming the key.
    if (!ok || value < min || value > max)
        throw ApiError(400, QStringLiteral("invalid_query"),
                       u'"' + key + QStringLiteral("\" must be a whole number from %1 to %2").arg(min).arg(max));
    return value;
}

void checkWebAddress(const QString &value, const QString &key, bool allowEmpty)
{
    // Only the exact empty string is let through; whitespace goes on to the address check.
    if (value.isEmpty() && allowEmpty)
        return;
    // Strict parsing refuses malformed input instead of repairing it. An address with no host,
    // such as "http:foo", fails the host test, and the scheme is compared in lower case.
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        invalidField(key, QStringLiteral("must be an http or https address"));
}

} // namespace halcyra::server::json
