/*
 * Builds a RadioTag from a directory JSON object: its name and its station count.
 */
#include "tag.h"

#include "core/json_read.h"
#include "station_count.h"

namespace halcyra {

RadioTag RadioTag::fromJson(const QJsonObject &json)
{
    return {.name = json::text(json, u"name"), .stationCount = stationCountFrom(json.value(u"stationcount"))};
}

} // namespace halcyra
