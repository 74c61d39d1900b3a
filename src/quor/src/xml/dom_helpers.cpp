/*
 * Parses XML into DOM documents with a limit on nesting and finds elements within them. parseXml
 * first runs a streaming pass that counts element depth, then runs a namespace-aware DOM parse,
 * throwing FormatError with line and column on failure. firstDescendant searches a whole subtree
 * by namespace and local name. firstChild looks only at direct children by namespace.
 * firstChildNamed matches written names without regard to namespaces. Each returns a null element
 * when nothing matches, so calls can be chained.
 */
#include "dom_helpers.h"

#include "core/errors.h"

#include <QXmlStreamReader>

namespace quor {

namespace {

// Speaker documents nest a handful of levels. A deep pile of elements costs the DOM parser
// time that grows with the square of the depth, so such input is refused before the DOM sees it.
constexpr int maxElementDepth = 256;

void checkDepth(const QString &text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    // After a read error atEnd() turns true, so malformed input ends this pass and is left for the
    // DOM parser to report.
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // With the limit of 256, the 257th nested start tag throws.
        if (token == QXmlStreamReader::StartElement && ++depth > maxElementDepth)
            throw halcyra::FormatError(QStringLiteral("XML nested deeper than ") + QString::number(maxElementDepth) + QStringLiteral(" elements"));
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
}

} // namespace

QDomDocument parseXml(const QString &text)
{
    checkDepth(text);
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    // Namespace processing is on so that localName and namespaceURI are set for the
    // namespace-based lookups.
    if (!document.setContent(text, true, &error, &line, &column)) {
        throw halcyra::FormatError(QStringLiteral("XML parse error at line ") + QString::number(line)
                                   + QStringLiteral(", column ") + QString::number(column)
                                   + QStringLiteral(": ") + error);
    }
    return document;
}

QDomElement firstDescendant(const QDomNode &node, const QString &namespaceUri, const QString &localName)
{
    QDomElement found;
    // Matches come in document order, so item(0) is the first one; a null node or another kind of
    // node gives a null element.
    if (node.isDocument())
        found = node.toDocument().elementsByTagNameNS(namespaceUri, localName).item(0).toElement();
    else if (node.isElement())
        found = node.toElement().elementsByTagNameNS(namespaceUri, localName).item(0).toElement();
    return found;
}

QDomElement firstChild(const QDomElement &parent, const QString &namespaceUri, const QString &localName)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.localName() == localName && child.namespaceURI() == namespaceUri)
            return child;
    }
    return {};
}

QDomElement firstChildNamed(const QDomElement &parent, const QString &writtenName)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == writtenName || child.nodeName() == writtenName)
            return child;
    }
    return {};
}

QString childText(const QDomElement &parent, const QString &namespaceUri, const QString &localName)
{
    const QDomElement child = firstChild(parent, namespaceUri, localName);
    // A missing child gives a null QString, which isNull() tells apart from an element with empty
    // text.
    return child.isNull() ? QString() : child.text();
}

} // namespace quor
