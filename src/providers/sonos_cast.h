#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace halcyra {

// A speaker is told to follow an HLS playlist by this prefix in front of its full address.
inline constexpr QStringView sonosCastScheme = u"hls-radio://";

// The engine's volume (0…1) as the speaker's 0…100: rounded, halves away from zero.
int speakerVolume(double volume);
// "H:MM:SS" as a speaker reports position and length; none unless there are exactly three
// parts. A part that is not a whole number counts 0.
std::optional<std::chrono::seconds> parseHms(const QString &text);
// The speaker's seek form: hours without a leading zero, minutes and seconds with two digits.
QString formatHms(std::chrono::milliseconds position);
// What a speaker is given to play the service's mirror this many seconds behind live.
QString sonosDvrAddress(const QString &serviceBase, const QString &stationKey, int backSec);
// The part of that address the speaker keeps reporting while it plays the mirror.
QString sonosDvrMarker(const QString &stationKey);

} // namespace halcyra
