/*
 * Builds a RadioCountry from a directory record: the "name" text and a station count read by
 * stationCountFrom.
 */
#include "country.h"

#include "core/json_read.h"
#include "station_count.h"

namespace halcyra {

RadioCountry RadioCountry::fromJson(const QJsonObject &json)
{
    return {.name = json::text(json, u"name"), .stationCount = stationCountFrom(json.value(u"stationcount"))};
}

} // namespace halcyra
