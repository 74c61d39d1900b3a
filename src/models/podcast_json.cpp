/*
 * Writes an OrderedFields list either as compact JSON text in list order or as a QJsonObject. It
 * also turns an optional date or number into a JSON value, using null when there is none.
 * valueText produces each value's text, and orderedJsonText joins the key and value pairs.
 */
#include "podcast_json.h"

#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace halcyra {

namespace {
// Strings go through jsonString. Any other value is written inside a one-element array and the
// brackets are cut off: 42 becomes "[42]", then "42".
QByteArray valueText(const QJsonValue &value)
{
    if (value.isString())
        return jsonString(value.toString());
    // Any other value written as the one element of an array, brackets cut.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}
} // namespace

QByteArray orderedJsonText(const OrderedFields &fields)
{
    QByteArray text = "{";
    for (const auto &[key, value] : fields) {
        // Until the first pair is written, text holds only "{", so a comma goes before every pair
        // except the first.
        if (text.size() > 1)
            text += ',';
        text += jsonString(key) + ':' + valueText(value);
    }
    return text + '}';
}

QJsonObject toObject(const OrderedFields &fields)
{
    QJsonObject object;
    // If a key appears twice, the later insert replaces the earlier value.
    for (const auto &[key, value] : fields)
        object.insert(key, value);
    return object;
}

QJsonValue dateValue(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return QJsonValue::Null;
    // For example, 10:00:00.250 keeps ".250", while 10:00:00.000 is written without a fraction. An
    // invalid QDateTime gives null, as an unset one does.
    return date->toString(date->time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
}

QJsonValue optionalNumber(const std::optional<int> &number)
{
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

} // namespace halcyra
