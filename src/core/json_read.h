#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The decoding rules every record shares: a text field that is null or absent reads as "",
// a field of the wrong type is a FormatError, integers come from integers or from reals
// truncated toward zero, and an unparsable date reads as none.
namespace halcyra::json {

QJsonValue parse(const QByteArray &body);          // FormatError when malformed
QJsonArray parseArray(const QByteArray &body);     // FormatError unless an array
QJsonObject parseObject(const QByteArray &body);   // FormatError unless an object
QJsonObject asObject(const QJsonValue &value, QStringView what);

QString text(const QJsonObject &object, QStringView key);
std::optional<QString> optionalText(const QJsonObject &object, QStringView key);
int integer(const QJsonObject &object, QStringView key, int fallback = 0);
std::optional<int> optionalInteger(const QJsonObject &object, QStringView key);
qint64 integer64(const QJsonObject &object, QStringView key, qint64 fallback = 0);
double real(const QJsonObject &object, QStringView key, double fallback = 0);
bool boolean(const QJsonObject &object, QStringView key, bool fallback = false);
std::optional<QDateTime> date(const QJsonObject &object, QStringView key);
QJsonArray array(const QJsonObject &object, QStringView key);   // absent or null: empty
QJsonObject object(const QJsonObject &object, QStringView key); // absent or null: empty

// ISO 8601 text (with or without fraction and zone); none when unparsable.
std::optional<QDateTime> parseDate(const QString &text);
// Whole number from a JSON number (truncated toward zero); FormatError otherwise.
qint64 toInteger(const QJsonValue &value, QStringView what);

} // namespace halcyra::json
