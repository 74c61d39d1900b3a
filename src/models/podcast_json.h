#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace halcyra {

// Key and value pairs of one JSON object in the order the service expects them.
// QJsonObject sorts its keys, so the ordered text is written from this list.
using OrderedFields = QList<QPair<QString, QJsonValue>>;

// Compact JSON text of the object, keys in list order.
QByteArray orderedJsonText(const OrderedFields &fields);
QJsonObject toObject(const OrderedFields &fields);

// ISO 8601 text (milliseconds only when there are any), or null for no date.
QJsonValue dateValue(const std::optional<QDateTime> &date);
// A number, or null for none.
QJsonValue optionalNumber(const std::optional<int> &number);

} // namespace halcyra
