#pragma once

#include <QJsonObject>

#include <chrono>
#include <optional>

namespace halcyra {

// Where an episode starts, from the service's answer about the listener's place in it:
// from the beginning when it was finished or barely begun, else at the whole second saved.
std::chrono::seconds episodeStartFrom(const QJsonObject &answer);

// A known time in whole seconds, as the service keeps positions and lengths.
qint64 wholeSeconds(std::chrono::milliseconds time);

} // namespace halcyra
