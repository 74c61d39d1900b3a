#pragma once

#include <QString>

namespace quor {

// Code units that XML 1.0 forbids or discourages: C0 controls except tab, line feed and
// carriage return; DEL and the C1 controls except NEL; both surrogate halves (so every
// character beyond the Basic Multilingual Plane goes too); the non-characters FDD0-FDDF,
// FFFE and FFFF. Matched one UTF-16 code unit at a time.
bool isIllegalXmlUnit(char16_t unit);

// The text without any of those code units.
QString filterIllegalXmlChars(const QString &text);

// For writing XML: drops only what XML 1.0 cannot carry at all (C0 controls other than tab,
// line feed and carriage return; unpaired surrogates; FFFE and FFFF). Paired surrogates stay.
QString removeCharsInvalidInXml(const QString &text);

} // namespace quor
