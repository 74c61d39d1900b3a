/*
 * Converts QML values into optional numbers: null, undefined, non-numeric and non-finite input all
 * become none, and millisecond values are rounded to the nearest whole millisecond.
 */
#pragma once

#include <QVariant>

#include <chrono>
#include <cmath>
#include <optional>

namespace halcyra {

// QML passes "none" as null or undefined, and numbers as doubles.
inline std::optional<double> optionalReal(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // NaN and infinities are turned away here, so llround below only sees finite numbers.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

inline std::optional<std::chrono::milliseconds> optionalMillis(const QVariant &value)
{
    const auto number = optionalReal(value);
    if (!number)
        return std::nullopt;
    return std::chrono::milliseconds(std::llround(*number));
}

} // namespace halcyra
