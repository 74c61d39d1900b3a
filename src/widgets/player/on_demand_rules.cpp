/*
 * Computes the seek target of a 30 s skip: back stops at 0, and forward stops at a duration only
 * when one above 0 is known.
 */
#include "on_demand_rules.h"

#include <algorithm>

namespace halcyra {

using std::chrono::milliseconds;

milliseconds onDemandSkipTarget(std::optional<milliseconds> position, std::optional<milliseconds> duration, bool forward)
{
    const milliseconds from = std::max(position.value_or(milliseconds(0)), milliseconds(0));
    if (!forward)
        return std::max(from - onDemandSkipStep, milliseconds(0));
    const milliseconds target = from + onDemandSkipStep;
    const milliseconds end = duration.value_or(milliseconds(0));
    // Position 50 s with duration 60 s gives a target of 80 s, which is clamped to 60 s.
    return end > milliseconds(0) ? std::min(target, end) : target;
}

} // namespace halcyra
