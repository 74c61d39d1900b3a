/*
 * Builds changed copies of the published player state and tells whether a live window is long
 * enough to rewind.
 */
#include "player_state.h"

namespace halcyra {

using namespace std::chrono_literals;

PlayerState PlayerState::copyWith(const Changes &changes) const
{
    PlayerState next = *this;
    if (changes.status)
        next.status = *changes.status;
    if (changes.volume)
        next.volume = *changes.volume;
    if (changes.speed)
        next.speed = *changes.speed;
    // Optional fields are copied only when given, so copyWith cannot reset streamTitle, position,
    // duration or rewindNotice to empty.
    if (changes.streamTitle)
        next.streamTitle = changes.streamTitle;
    if (changes.position)
        next.position = changes.position;
    if (changes.duration)
        next.duration = changes.duration;
    // clearErrorNotice wins over a new errorNotice given in the same change.
    if (changes.clearErrorNotice)
        next.errorNotice.reset();
    else if (changes.errorNotice)
        next.errorNotice = changes.errorNotice;
    if (changes.clearTakeoverNotice)
        next.takeoverNotice.reset();
    if (changes.liveSeekable)
        next.liveSeekable = *changes.liveSeekable;
    if (changes.sonosDvrActive)
        next.sonosDvrActive = *changes.sonosDvrActive;
    if (changes.sonosDvrBackSec)
        next.sonosDvrBackSec = *changes.sonosDvrBackSec;
    if (changes.sonosDvrWindowSec)
        next.sonosDvrWindowSec = *changes.sonosDvrWindowSec;
    if (changes.rewindNotice)
        next.rewindNotice = changes.rewindNotice;
    return next;
}

bool PlayerState::liveDvrAvailable() const
{
    // The duration is floored to whole seconds before the check: 19.9 s becomes 19 s and fails,
    // and 20.4 s becomes 20 s and passes.
    return isLiveRadio() && duration && std::chrono::floor<std::chrono::seconds>(*duration) >= 20s;
}

} // namespace halcyra
