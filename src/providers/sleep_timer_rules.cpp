/*
 * Pure arithmetic for the sleep timer: the faded volume, the time the playing item still needs at
 * its speed, the wait until the next look and the countdown text. None of them reads a clock, so
 * each result follows from its arguments alone.
 */
#include "sleep_timer_rules.h"

#include <algorithm>

namespace halcyra {

using namespace std::chrono;

double SleepTimerRules::fadedVolume(double fullVolume, milliseconds remaining)
{
    if (remaining >= fadeLength)
        return fullVolume;
    if (remaining <= 0ms)
        return 0.0;
    // Linear within the fade: a full volume of 0.6 with 2 500 of 10 000 ms left gives 0.15.
    return fullVolume * double(remaining.count()) / double(duration_cast<milliseconds>(fadeLength).count());
}

std::optional<milliseconds> SleepTimerRules::itemRemaining(const PlayerState &player)
{
    if (player.isLiveRadio() || !player.duration || *player.duration <= 0ms)
        return std::nullopt;
    // A position past the duration clamps to 0 ms, and no position counts as the start. At speed
    // 1.5, 60 000 ms left takes 40 000 ms.
    const milliseconds left = std::max(0ms, *player.duration - player.position.value_or(0ms));
    // Played faster or slower, the rest of the item takes that much less or more time.
    if (player.speed > 0.0 && player.speed != 1.0)
        return milliseconds(qint64(double(left.count()) / player.speed));
    return left;
}

milliseconds SleepTimerRules::nextLook(milliseconds remaining)
{
    if (remaining <= 0ms)
        return 0ms;
    // Inside the fade, a look comes every fade step, or at the end if that is nearer: 300 ms left
    // waits 300 ms.
    if (remaining <= fadeLength)
        return std::min(remaining, fadeStep);
    // To the next change of the whole seconds shown, or the start of the fade if sooner.
    const milliseconds toNextSecond = remaining % countdownStep == 0ms ? milliseconds(countdownStep)
                                                                       : remaining % countdownStep;
    // With 12 300 ms left, the next second is 300 ms away and the fade 2 300 ms away, so the wait
    // is 300 ms.
    return std::min(toNextSecond, remaining - duration_cast<milliseconds>(fadeLength));
}

QString SleepTimerRules::remainingText(milliseconds remaining)
{
    // Rounds up: 500 ms and 1 000 ms both show 0:01, while 1 001 ms shows 0:02.
    const qint64 seconds = std::max<qint64>(0, (remaining.count() + 999) / 1000);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString secondsText = QString::number(seconds % 60).rightJustified(2, u'0');
    // 5 399 000 ms gives 1:29:59; under an hour the hour part is left out, so 899 000 ms gives
    // 14:59.
    if (hours > 0)
        return QString::number(hours) + u':' + QString::number(minutes).rightJustified(2, u'0') + u':' + secondsText;
    return QString::number(minutes) + u':' + secondsText;
}

} // namespace halcyra
