/*
 * Pure functions between player state and the rewind bar. dvrModel gives how far playback is
 * behind live and how long the rewind window is. dvrView places both on a scale of dvrScaleSec
 * seconds that ends at live. dvrBehindForTap and dvrSeekFor turn a tap back into a seek for the
 * speaker or for the local player.
 */
#include "dvr_window.h"

#include "providers/player_state.h"

#include <algorithm>
#include <cmath>

namespace halcyra {

namespace {
qint64 wholeSeconds(const std::optional<std::chrono::milliseconds> &value)
{
    // Floors to whole seconds; a missing value counts as 0.
    return value ? std::chrono::floor<std::chrono::seconds>(*value).count() : 0;
}
} // namespace

std::optional<DvrModel> dvrModel(const PlayerState &state)
{
    // The speaker's figures have speakerMinimumBehindSec removed so its least lag reads as live;
    // dvrSeekFor adds it back.
    if (state.sonosDvrActive)
        return DvrModel{.behindSec = double(state.sonosDvrBackSec - speakerMinimumBehindSec),
                        .windowSec = double(state.sonosDvrWindowSec - speakerMinimumBehindSec),
                        .onSpeaker = true};
    if (state.liveSeekable) {
        const qint64 duration = wholeSeconds(state.duration);
        const qint64 position = wholeSeconds(state.position);
        // For example, a duration of 600 s and a position of 540 s give 60 s behind within a 600 s
        // window.
        return DvrModel{.behindSec = double(duration - position), .windowSec = double(duration), .onSpeaker = false};
    }
    return std::nullopt;
}

bool dvrRewindableNow(const PlayerState &state)
{
    return state.sonosDvrActive || state.liveDvrAvailable();
}

DvrView dvrView(const std::optional<DvrModel> &model, bool rewindableNow)
{
    if (!model)
        return {};
    if (!rewindableNow)
        return {.visible = true, .flat = true, .reachableStart = 0, .handleAt = dvrScaleSec, .seekEnabled = false};
    // A lag under dvrLiveSnapSec snaps to live, and the handle never leaves the reachable part.
    const double behind = std::clamp(model->behindSec < dvrLiveSnapSec ? 0.0 : model->behindSec, 0.0, dvrScaleSec);
    const double window = std::clamp(model->windowSec, 0.0, dvrScaleSec);
    const double start = dvrScaleSec - window;
    return {.visible = true,
            .flat = false,
            .reachableStart = start,
            .handleAt = std::clamp(dvrScaleSec - behind, start, dvrScaleSec),
            .seekEnabled = true};
}

int dvrBehindForTap(double t, double windowSec)
{
    const double limit = std::round(std::clamp(windowSec, 0.0, dvrScaleSec));
    // A tap at t is dvrScaleSec − t seconds behind, rounded and capped at the window. A tap left
    // of the reachable part therefore seeks to its oldest point.
    return int(std::clamp(std::round(dvrScaleSec - t), 0.0, limit));
}

DvrSeek dvrSeekFor(const PlayerState &state, int behindSec)
{
    if (state.sonosDvrActive)
        return {.localPositionMs = std::nullopt, .speakerBehindSec = behindSec + speakerMinimumBehindSec};
    if (state.liveSeekable) {
        const qint64 duration = wholeSeconds(state.duration);
        // For example, a duration of 600 s and 60 s behind give 540000 ms. The result is floored
        // at 0.
        return {.localPositionMs = std::max<qint64>(0, duration - behindSec) * 1000, .speakerBehindSec = std::nullopt};
    }
    return {};
}

} // namespace halcyra
