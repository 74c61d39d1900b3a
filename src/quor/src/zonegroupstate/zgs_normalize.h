#pragma once

#include <QDomElement>
#include <QString>

namespace quor {

// The topology text with the children of every element sorted by their Coordinator (or UUID)
// attribute and written without indentation, so that answers that differ only in the order of
// sibling elements compare equal. Text that does not parse is logged and returned unchanged.
QString normalizeZgsXml(const QString &xml);

// Sorts the child elements of element and of all its descendants (stable; other child nodes stay).
void sortXmlChildren(QDomElement element);

} // namespace quor
