#pragma once

#include <QString>

namespace halcyra {

// The speed menu's tooltip.
QString speedTooltip();
// Whether a menu entry is the speed in use. Speeds come back from the engine and the stored
// preference as binary reals (1.2500000001 after a round trip), so they are compared as the
// hundredths the menu offers, not bit for bit.
bool isCurrentSpeed(double option, double speed);

} // namespace halcyra
