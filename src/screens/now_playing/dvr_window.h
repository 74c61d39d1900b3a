#pragma once

#include <QtGlobal>

#include <optional>

namespace halcyra {

struct PlayerState;

// How far behind live the listener is, and how far back the live window reaches, in
// seconds; none when the stream cannot be rewound at all.
struct DvrModel {
    double behindSec = 0;
    double windowSec = 0;
    bool onSpeaker = false;
    bool operator==(const DvrModel &) const = default;
};
// A speaker is never closer to live than this; at that distance it is shown at live.
constexpr int speakerMinimumBehindSec = 18;
std::optional<DvrModel> dvrModel(const PlayerState &state);
// Rewinding works now: on a speaker's window, or on a local window of at least 20 s.
bool dvrRewindableNow(const PlayerState &state);

// The live timeline: a scale of the last ten minutes, live at its right end.
constexpr double dvrScaleSec = 600;
// Closer to live than this counts as live.
constexpr double dvrLiveSnapSec = 8;
struct DvrView {
    bool visible = false;
    // The window is still too short to rewind: one grey region, no handle, no seeking.
    bool flat = false;
    double reachableStart = dvrScaleSec; // the accent region runs from here to the scale's end
    double handleAt = dvrScaleSec;
    bool seekEnabled = false;
    bool operator==(const DvrView &) const = default;
};
DvrView dvrView(const std::optional<DvrModel> &model, bool rewindableNow);
// A tap at t on the scale asks for this many whole seconds behind live.
int dvrBehindForTap(double t, double windowSec);

// What the engine is asked for to be b seconds behind live: a position in the local window,
// or a distance behind live on the speaker.
struct DvrSeek {
    std::optional<qint64> localPositionMs;
    std::optional<int> speakerBehindSec;
    bool operator==(const DvrSeek &) const = default;
};
DvrSeek dvrSeekFor(const PlayerState &state, int behindSec);

} // namespace halcyra
