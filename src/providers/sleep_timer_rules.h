#pragma once

#include "player_state.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace halcyra {

// The arithmetic of the sleep timer, kept apart from its clock so tests read it as tables.
struct SleepTimerRules {
    // The volume falls to nothing over this last stretch, in steps this far apart.
    static constexpr std::chrono::seconds fadeLength{10};
    static constexpr std::chrono::milliseconds fadeStep{500};
    // The remaining time shown changes once a second; nothing ticks faster before the fade.
    static constexpr std::chrono::seconds countdownStep{1};

    // The durations offered, in minutes.
    static QList<int> choicesMinutes() { return {15, 30, 45, 60, 90}; }

    // The volume with `remaining` left: the full volume until the fade, then falling in
    // proportion to what is left of it, to nothing at the end.
    static double fadedVolume(double fullVolume, std::chrono::milliseconds remaining);
    // How long the rest of the item being played takes at its speed, when it has an end
    // (an episode or a recording, not live radio); none otherwise.
    static std::optional<std::chrono::milliseconds> itemRemaining(const PlayerState &player);
    // The wait until the timer next needs to look: the next whole second shown, or the
    // next fade step once the fade has begun, never past the end.
    static std::chrono::milliseconds nextLook(std::chrono::milliseconds remaining);
    // "14:59", "1:29:59": whole seconds, rounded up so the end shows as 0:01, never 0:00.
    static QString remainingText(std::chrono::milliseconds remaining);
};

} // namespace halcyra
