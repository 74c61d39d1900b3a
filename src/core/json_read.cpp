/*
 * Decodes JSON reply bodies and reads typed fields from objects under one set of rules. Absent and
 * null fields both count as missing and give the fallback or none, and a present field of another
 * type throws FormatError naming the key. Numbers become integers only when they are within range
 * after truncation. The parse functions check the top-level shape, the field readers take an
 * object already checked, and the integer readers share their range checking through toInteger.
 */
#include "json_read.h"

#include "errors.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace halcyra::json {

namespace {
// Builds the message from the key and an article-led type name: key count with "a number" gives
// Expected a number for "count".
[[noreturn]] void wrongType(QStringView key, const char *expected)
{
    throw FormatError(QStringLiteral("Expected %1 for \"%2\"").arg(QLatin1String(expected), key.toString()));
}
bool isMissing(const QJsonValue &value)
{
    // QJsonObject::value gives an undefined value for an absent key, so absent and explicit null
    // are treated alike.
    return value.isNull() || value.isUndefined();
}
} // namespace

QJsonValue parse(const QByteArray &body)
{
    QJsonParseError error;
    // Wrapped so that scalars at the top level are accepted, as in any JSON reader.
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    // A body of two values such as 1,2 parses as a two-element array and an empty body as an empty
    // one; both fail the size check and report "not a single value".
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        throw FormatError(QStringLiteral("Malformed JSON: ") + (error.error != QJsonParseError::NoError
                                                                     ? error.errorString()
                                                                     : QStringLiteral("not a single value")));
    return document.array().first();
}

QJsonArray parseArray(const QByteArray &body)
{
    const QJsonValue value = parse(body);
    if (!value.isArray())
        throw FormatError(QStringLiteral("Expected a JSON array"));
    return value.toArray();
}

QJsonObject parseObject(const QByteArray &body)
{
    const QJsonValue value = parse(body);
    if (!value.isObject())
        throw FormatError(QStringLiteral("Expected a JSON object"));
    return value.toObject();
}

QJsonObject asObject(const QJsonValue &value, QStringView what)
{
    if (!value.isObject())
        wrongType(what, "an object");
    return value.toObject();
}

QString text(const QJsonObject &object, QStringView key)
{
    return optionalText(object, key).value_or(QString());
}

std::optional<QString> optionalText(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (isMissing(value))
        return std::nullopt;
    if (!value.isString())
        wrongType(key, "a string");
    return value.toString();
}

qint64 toInteger(const QJsonValue &value, QStringView what)
{
    if (!value.isDouble())
        wrongType(what, "a number");
    // Truncation toward zero, so 2.9 gives 2 and -2.9 gives -2, happens before the range test.
    const double number = std::trunc(value.toDouble());
    // double(INT64_MAX) rounds up to 2^63, which does not fit: compare with 2^63 itself.
    if (!std::isfinite(number) || number >= 0x1p63 || number < -0x1p63)
        wrongType(what, "a whole number in range");
    return qint64(number);
}

int integer(const QJsonObject &object, QStringView key, int fallback)
{
    return optionalInteger(object, key).value_or(fallback);
}

std::optional<int> optionalInteger(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (isMissing(value))
        return std::nullopt;
    const qint64 number = toInteger(value, key);
    // A value such as 3000000000 passes toInteger's 64-bit range but not int's, so it is rejected
    // here instead of wrapping.
    if (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min())
        wrongType(key, "a whole number in range");
    return int(number);
}

qint64 integer64(const QJsonObject &object, QStringView key, qint64 fallback)
{
    const QJsonValue value = object.value(key);
    return isMissing(value) ? fallback : toInteger(value, key);
}

double real(const QJsonObject &object, QStringView key, double fallback)
{
    const QJsonValue value = object.value(key);
    if (isMissing(value))
        return fallback;
    if (!value.isDouble())
        wrongType(key, "a number");
    return value.toDouble();
}

bool boolean(const QJsonObject &object, QStringView key, bool fallback)
{
    const QJsonValue value = object.value(key);
    if (isMissing(value))
        return fallback;
    if (!value.isBool())
        wrongType(key, "a boolean");
    return value.toBool();
}

std::optional<QDateTime> date(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    // Unlike the other readers, a present value of the wrong type is not an error here: a number
    // or object reads as none, as does an unparsable string.
    if (!value.isString())
        return std::nullopt;
    return parseDate(value.toString());
}

QJsonArray array(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (isMissing(value))
        return {};
    if (!value.isArray())
        wrongType(key, "an array");
    return value.toArray();
}

QJsonObject object(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (isMissing(value))
        return {};
    if (!value.isObject())
        wrongType(key, "an object");
    return value.toObject();
}

std::optional<QDateTime> parseDate(const QString &text)
{
    // Tries the form with milliseconds first and falls back to plain ISO 8601; both attempts see
    // the text with surrounding whitespace removed.
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace halcyra::json
