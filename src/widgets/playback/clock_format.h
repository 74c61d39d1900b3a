#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace halcyra {

using OptionalMs = std::optional<std::chrono::milliseconds>;

// "0:05", "12:34", "1:02:03": whole seconds; negative and missing durations as 0.
QString formatClock(OptionalMs duration);
// "0:05.3", "62:03.4": tenths rounded half away from zero; minutes without an hour part.
QString formatClockTenths(OptionalMs duration);
// What a time label shows: "--:--" without a duration.
QString timeLabelText(OptionalMs duration, bool tenths);

// "1×", "2×", "1.25×", "0.5×".
QString speedLabel(double speed);
// The speeds offered by the speed menu, in order.
QList<double> playbackSpeeds();

// "Back 30s", "Forward 15s".
QString skipTooltip(int seconds, bool forward);
// 5, 10 and 30 have ready-made symbols with the number; others get the drawn arrow.
bool skipHasReadySymbol(int seconds);

} // namespace halcyra
