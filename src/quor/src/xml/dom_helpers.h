#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace quor {

inline const QString soapEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// Parses with namespace processing; malformed text throws halcyra::FormatError.
QDomDocument parseXml(const QString &text);

// First element anywhere below node with that namespace URI and local name.
QDomElement firstDescendant(const QDomNode &node, const QString &namespaceUri, const QString &localName);
// First child element with that namespace URI and local name.
QDomElement firstChild(const QDomElement &parent, const QString &namespaceUri, const QString &localName);
// First child element whose name, as written (prefix included), is that text.
QDomElement firstChildNamed(const QDomElement &parent, const QString &writtenName);

// Text of a child element (all text and character data below it), or empty when missing.
QString childText(const QDomElement &parent, const QString &namespaceUri, const QString &localName);

} // namespace quor
