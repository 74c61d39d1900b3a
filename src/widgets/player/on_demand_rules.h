#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace halcyra {

// The 30 s skip buttons of the on-demand player.
constexpr std::chrono::seconds onDemandSkipStep{30};
// Back: not before the start. Forward: not past the end when a duration above 0 is known. A
// missing position or duration counts as 0.
std::chrono::milliseconds onDemandSkipTarget(std::optional<std::chrono::milliseconds> position,
                                             std::optional<std::chrono::milliseconds> duration, bool forward);

} // namespace halcyra
