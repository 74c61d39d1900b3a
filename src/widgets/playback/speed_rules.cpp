/*
 * Text and matching rules for the speed menu.
 */
#include "speed_rules.h"

#include <cmath>

namespace halcyra {

QString speedTooltip()
{
    return QStringLiteral("Playback speed");
}

bool isCurrentSpeed(double option, double speed)
{
    if (!std::isfinite(option) || !std::isfinite(speed))
        return false;
    // Example: 1.2500000001 and 1.25 both round to 125 hundredths, so they match.
    return std::llround(option * 100.0) == std::llround(speed * 100.0);
}

} // namespace halcyra
