#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

namespace halcyra {

// What the scrub bar's timeline shows for a playhead time and a duration.
struct ScrubView {
    double viewEnd = 1;   // the track spans 0 … viewEnd seconds
    double played = 0;    // the played region and the knob, 0 … duration
    bool canSeek = false; // only with a known duration
    bool operator==(const ScrubView &) const = default;
};

// The position the bar shows and interpolates from: a missing one is the start.
qint64 scrubPositionMs(std::optional<std::chrono::milliseconds> position);

ScrubView scrubView(std::optional<double> playheadSeconds, std::optional<std::chrono::milliseconds> duration);
// A seek to t seconds asks the engine for t × 1000 ms, rounded.
qint64 seekMillis(double seconds);
// The arrow keys on the scrub bar move 5 s back or forward, within the duration; none
// when the bar cannot seek.
constexpr double keyboardSeekStepSeconds = 5;
std::optional<qint64> keyboardSeekMillis(std::optional<double> playheadSeconds,
                                         std::optional<std::chrono::milliseconds> duration, bool forward);

} // namespace halcyra
