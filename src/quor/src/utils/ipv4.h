#pragma once

#include <QString>

namespace quor {

// Strict dotted-quad check: four decimal octets 0-255 without leading zeros, nothing else.
bool isValidIpv4(const QString &text);

} // namespace quor
