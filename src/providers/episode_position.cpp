#include "episode_position.h"

#include <QJsonValue>

#include <cmath>

namespace halcyra {

namespace {
// Far beyond any episode, and far from the limits of the integer it is read into.
constexpr double longestPositionSeconds = 1e9;
} // namespace

std::chrono::seconds episodeStartFrom(const QJsonObject &answer)
{
    if (answer.value(QStringLiteral("completed")).toBool(false))
        return std::chrono::seconds{0};
    const QJsonValue position = answer.value(QStringLiteral("position_seconds"));
    const double saved = position.isDouble() ? std::trunc(position.toDouble()) : 0.0;
    if (!std::isfinite(saved) || saved < 1.0)
        return std::chrono::seconds{0};
    return std::chrono::seconds(qint64(std::min(saved, longestPositionSeconds)));
}

qint64 wholeSeconds(std::chrono::milliseconds time)
{
    return std::max<qint64>(0, std::chrono::floor<std::chrono::seconds>(time).count());
}

} // namespace halcyra
