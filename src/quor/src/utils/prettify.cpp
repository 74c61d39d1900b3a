/*
 * Reformats XML for the fine log, without namespace processing.
 */
#include "prettify.h"

#include <QDomDocument>

namespace quor {

QString prettify(const QString &xml)
{
    QDomDocument document;
    if (!document.setContent(xml, false))
        return xml;
    return document.toString(2);
}

} // namespace quor
