#pragma once

#include "core/json_read.h"

#include <QJsonObject>
#include <QJsonValue>

namespace halcyra {

// The directory sends counts as numbers or as numeric text; anything else counts as 0.
int stationCountFrom(const QJsonValue &value);

// Tags and countries are the same record under two names: {"name", "stationcount"}.
template<typename Record>
Record namedCountFromJson(const QJsonObject &json)
{
    return {.name = json::text(json, u"name"), .stationCount = stationCountFrom(json.value(u"stationcount"))};
}

} // namespace halcyra
