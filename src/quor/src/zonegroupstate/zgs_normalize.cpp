/*
 * Puts a zone-group topology text into one canonical form, so that answers differing only in
 * sibling order compare equal. The text is parsed, and the child elements of every element are
 * stably sorted by their Coordinator attribute, or by UUID when there is none. The document is
 * then written back without indentation. sortXmlChildren walks the tree with an explicit work
 * list, and normalizeZgsXml hands back the input unchanged when parsing fails.
 */
#include "zgs_normalize.h"

#include "quor/src/core/logging_categories.h"
#include "quor/src/xml/dom_helpers.h"

#include "core/errors.h"

#include <QList>

#include <algorithm>

namespace quor {

namespace {

QString sortKey(const QDomElement &element)
{
    // An element with neither attribute gets an empty key, so it sorts before keyed siblings and
    // keeps its order among its peers.
    if (element.hasAttribute(QStringLiteral("Coordinator")))
        return element.attribute(QStringLiteral("Coordinator"));
    return element.attribute(QStringLiteral("UUID"));
}

void sortOwnChildren(QDomElement &element, QList<QDomElement> &pending)
{
    QList<QDomElement> children;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        children.append(child);
    if (children.isEmpty())
        return;
    std::stable_sort(children.begin(), children.end(), [](const QDomElement &a, const QDomElement &b) {
        return sortKey(a) < sortKey(b);
    });
    // Every element child is detached before any is re-appended, so non-element child nodes stay
    // in place and the sorted elements end up after them.
    for (QDomElement &child : children)
        element.removeChild(child);
    for (QDomElement &child : children) {
        element.appendChild(child);
        // Each moved child is queued so that its own children are sorted later; each element is
        // sorted on its own, so the processing order does not matter.
        pending.append(child);
    }
}

} // namespace

void sortXmlChildren(QDomElement element)
{
    // A work list instead of recursion: a speaker's answer must not be able to exhaust the stack.
    QList<QDomElement> pending{element};
    while (!pending.isEmpty()) {
        QDomElement next = pending.takeLast();
        sortOwnChildren(next, pending);
    }
}

QString normalizeZgsXml(const QString &xml)
{
    try {
        QDomDocument document = parseXml(xml);
        if (document.documentElement().isNull())
            throw halcyra::FormatError(QStringLiteral("no root element"));
        sortXmlChildren(document.documentElement());
        // An indent of -1 writes no line breaks or indentation between elements.
        return document.toString(-1);
    } catch (const halcyra::FormatError &error) {
        qCWarning(lcQuorZoneGroupState).noquote() << QStringLiteral("Failed to normalize ZGS XML: ") + error.message();
        // The raw text goes back unchanged; the caller's later parse of the same text then raises
        // in its turn.
        return xml;
    }
}

} // namespace quor
