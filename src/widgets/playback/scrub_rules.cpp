/*
 * Pure rules for the scrub bar: clamp a reported position, map a playhead and a duration to the
 * track's extent, and round seeks to whole milliseconds. keyboardSeekMillis reuses scrubView, so
 * keyboard seeks obey the same clamps as the drawn knob.
 */
#include "scrub_rules.h"

#include <algorithm>
#include <cmath>

namespace halcyra {

qint64 scrubPositionMs(std::optional<std::chrono::milliseconds> position)
{
    return position ? std::max<qint64>(0, position->count()) : 0;
}

ScrubView scrubView(std::optional<double> playheadSeconds, std::optional<std::chrono::milliseconds> duration)
{
    // A duration under 1 ms counts as unknown (d = 0); 90 500 ms gives d = 90.5 s.
    const double d = duration && duration->count() >= 1 ? double(duration->count()) / 1000.0 : 0.0;
    const double p = std::clamp(playheadSeconds.value_or(0.0), 0.0, d);
    // With d = 0 the track spans 0…1 s, played is clamped to 0 and seeking is off.
    return {.viewEnd = d > 0 ? d : 1.0, .played = p, .canSeek = d > 0};
}

qint64 seekMillis(double seconds)
{
    return std::llround(seconds * 1000.0);
}

std::optional<qint64> keyboardSeekMillis(std::optional<double> playheadSeconds,
                                         std::optional<std::chrono::milliseconds> duration, bool forward)
{
    const ScrubView view = scrubView(playheadSeconds, duration);
    if (!view.canSeek)
        return std::nullopt;
    const double step = forward ? keyboardSeekStepSeconds : -keyboardSeekStepSeconds;
    // Example: played 88 s of 90.5 s, forward: 93 clamps to 90.5, asking for 90 500 ms.
    return seekMillis(std::clamp(view.played + step, 0.0, view.viewEnd));
}

} // namespace halcyra
