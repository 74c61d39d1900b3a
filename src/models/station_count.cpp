/*
 * Turns a station count sent as a JSON number or as text into an int. Anything else gives 0.
 */
#include "station_count.h"

#include <cmath>
#include <limits>

namespace halcyra {

int stationCountFrom(const QJsonValue &value)
{
    if (value.isDouble()) {
        // Only whole numbers: 17.5 has no decimal-integer text form.
        const double number = value.toDouble();
        // For example, 17.5 gives 0, 3e10 gives 0, and 42.0 gives 42.
        if (std::trunc(number) != number || number > std::numeric_limits<int>::max()
            || number < std::numeric_limits<int>::min())
            return 0;
        return int(number);
    }
    if (value.isString()) {
        bool ok = false;
        // For example, " 42 " gives 42, while "4x" and "" both give 0.
        const int parsed = value.toString().trimmed().toInt(&ok, 10);
        return ok ? parsed : 0;
    }
    return 0;
}

} // namespace halcyra
