/*
 * Serializes DidlObject instances into a single-line DIDL-Lite string by concatenating escaped
 * text. The root element declares the default, dc, upnp and r namespaces; each object becomes an
 * element with id, parentID and restricted attributes, followed by its title, class, desc and the
 * metadata keys the writer knows.
 */
#include "didl.h"

#include "quor/src/xml/illegal_xml.h"
#include "quor/src/xml/namespaces.h"

namespace quor {

namespace {

QString escapeText(const QString &raw)
{
    // A title may carry control characters that no XML document can hold.
    QString text = removeCharsInvalidInXml(raw);
    // The ampersand goes first; replacing it later would escape again the & of the entities just
    // added.
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

// Attribute values are written in double quotes, so that quote is escaped as well; single quotes
// stay as they are.
QString escapeAttribute(const QString &raw)
{
    QString text = escapeText(raw);
    text.replace(u'"', QStringLiteral("&quot;"));
    return text;
}

// The prefix the document root binds to a namespace id; nsTag validates the id first.
QString prefixed(const QString &namespaceId, const QString &tag)
{
    nsTag(namespaceId, tag);
    // An empty id gives the bare tag, which falls in the default namespace declared on the root.
    return namespaceId.isEmpty() ? tag : namespaceId + u':' + tag;
}

QString element(const QString &namespaceId, const QString &tag, const QString &text,
                const QString &attributes = {})
{
    const QString name = prefixed(namespaceId, tag);
    return u'<' + name + attributes + u'>' + escapeText(text) + QStringLiteral("</") + name + u'>';
}

QString itemXml(const DidlObject &object)
{
    // The tag is not escaped, so it must already be a valid element name.
    QString xml = u'<' + prefixed(QString(), object.tag) + QStringLiteral(" id=\"") + escapeAttribute(object.itemId)
        + QStringLiteral("\" parentID=\"") + escapeAttribute(object.parentId) + QStringLiteral("\" restricted=\"")
        + (object.restricted ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral("\">");
    xml += element(QStringLiteral("dc"), QStringLiteral("title"), object.title);
    xml += element(QStringLiteral("upnp"), QStringLiteral("class"), object.itemClass());
    // desc always carries the cdudn id and the rincon namespace, even when its text is empty.
    xml += element(QString(), QStringLiteral("desc"), object.desc,
                   QStringLiteral(" id=\"cdudn\" nameSpace=\"") + ns::rincon + u'"');
    const auto &metadata = object.metadata();
    // QMap iterates in key order, so creator is written before write_status; any other key is left
    // out.
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
        if (it.key() == u"creator")
            xml += element(QStringLiteral("dc"), QStringLiteral("creator"), it.value());
        else if (it.key() == u"write_status")
            xml += element(QStringLiteral("upnp"), QStringLiteral("writeStatus"), it.value());
    }
    // The closing tag uses the raw tag, matching the unprefixed opening tag.
    return xml + QStringLiteral("</") + object.tag + u'>';
}

} // namespace

DidlObject::DidlObject(QString title, QString parentId, QString itemId, bool restricted, QString desc)
    : title(std::move(title))
    , parentId(std::move(parentId))
    , itemId(std::move(itemId))
    , restricted(restricted)
    , desc(std::move(desc))
{
}

QString DidlObject::toString() const
{
    // The object's address in hexadecimal sets apart instances that share a class and title.
    return u'<' + className() + QStringLiteral(" '") + title + QStringLiteral("' at 0x")
        + QString::number(quintptr(this), 16) + u'>';
}

QString toDidlString(const QList<const DidlObject *> &objects)
{
    QString xml = QStringLiteral("<DIDL-Lite xmlns=\"") + ns::didlLite + QStringLiteral("\" xmlns:dc=\"") + ns::dc
        + QStringLiteral("\" xmlns:upnp=\"") + ns::upnp + QStringLiteral("\" xmlns:r=\"") + ns::rincon
        + QStringLiteral("\">");
    // Objects are written in list order.
    for (const DidlObject *object : objects)
        xml += itemXml(*object);
    return xml + QStringLiteral("</DIDL-Lite>");
}

} // namespace quor
