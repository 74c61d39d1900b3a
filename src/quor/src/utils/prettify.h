#pragma once

#include <QString>

namespace quor {

// The XML with line breaks and an indent of two spaces; text that does not parse comes back unchanged.
QString prettify(const QString &xml);

} // namespace quor
