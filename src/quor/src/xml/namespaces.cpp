/*
 * Maps the short namespace ids to their URIs and builds expanded names of the form {URI}tag from
 * them.
 */
#include "namespaces.h"

#include "core/errors.h"

namespace quor {

QString namespaceUri(const QString &namespaceId)
{
    if (namespaceId == u"dc")
        return ns::dc;
    if (namespaceId == u"upnp")
        return ns::upnp;
    // The empty id is valid and selects DIDL-Lite, not an unknown id.
    if (namespaceId.isEmpty())
        return ns::didlLite;
    if (namespaceId == u"r")
        return ns::rincon;
    throw halcyra::ArgumentError(QStringLiteral("Unknown namespace ID: ") + namespaceId);
}

QString nsTag(const QString &namespaceId, const QString &tag)
{
    return u'{' + namespaceUri(namespaceId) + u'}' + tag;
}

} // namespace quor
