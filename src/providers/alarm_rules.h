#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QTime>

#include <chrono>
#include <optional>

namespace halcyra {

// The arithmetic of the alarm, apart from its clock: when it rings next, how loud it is
// while rising, and the tone that stands in for a station that cannot be reached.
struct AlarmRules {
    // The volume rises from nothing to the alarm's own over this, a step each second.
    static constexpr std::chrono::seconds riseLength{30};
    static constexpr std::chrono::seconds riseStep{1};
    // The clock is looked at no less often than this, so a suspended computer or a changed
    // clock is noticed soon after; an alarm found later than lateLimit is skipped, not rung.
    static constexpr std::chrono::minutes lookAtMost{5};
    static constexpr std::chrono::minutes lateLimit{30};
    // The tone repeats until stopped, for at most this long.
    static constexpr std::chrono::minutes toneLongest{15};

    // The first time after `now` (in now's own time zone) at `at` on one of the weekdays
    // (bits as in AlarmSettings); none when no weekday is chosen.
    static std::optional<QDateTime> nextRing(const QDateTime &now, QTime at, int weekdays);
    // The volume `sinceStart` into the rise towards `target`.
    static double risingVolume(double target, std::chrono::milliseconds sinceStart);
    // A WAV file of toneSeconds of a two-beep pattern (mono, 16-bit), made here so no
    // sound file has to ship.
    static constexpr int toneSeconds = 30;
    static constexpr int toneSampleRate = 16000;
    static QByteArray toneWav();
};

} // namespace halcyra
