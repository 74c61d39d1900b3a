#pragma once

#include <QJsonValue>

namespace halcyra {

// The directory sends counts as numbers or as numeric text; anything else counts as 0.
int stationCountFrom(const QJsonValue &value);

} // namespace halcyra
