#pragma once

#include "models/station.h"

#include <QTime>

#include <optional>

namespace halcyra {

class Preferences;

// The listener's alarm: the station to wake to, at a time of day on chosen weekdays, and
// how loud it ends up. Kept in the preferences; off until the listener turns it on.
struct AlarmSettings {
    // Weekdays as bits, Monday the lowest (Qt's day of the week minus one).
    static constexpr int workdays = 0b0011111;
    static constexpr int everyDay = 0b1111111;
    static int weekdayBit(int qtDayOfWeek) { return 1 << (qtDayOfWeek - 1); }

    bool enabled = false;
    QTime time{7, 0};
    int weekdays = workdays;
    std::optional<RadioStation> station;
    double volume = 0.5;

    static AlarmSettings load(const Preferences &preferences);
    void save(Preferences &preferences) const;

    bool operator==(const AlarmSettings &) const = default;
};

} // namespace halcyra
