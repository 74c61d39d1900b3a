#pragma once

#include <QString>

namespace quor {

namespace ns {
inline const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
inline const QString upnp = QStringLiteral("urn:schemas-upnp-org:metadata-1-0/upnp/");
inline const QString didlLite = QStringLiteral("urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/");
inline const QString rincon = QStringLiteral("urn:schemas-rinconnetworks-com:metadata-1-0/");
} // namespace ns

// Namespace URI for a namespace id: "dc", "upnp", "" (DIDL-Lite) or "r".
// An unknown id throws halcyra::ArgumentError "Unknown namespace ID: " + id.
QString namespaceUri(const QString &namespaceId);

// The expanded name "{" + URI + "}" + tag.
QString nsTag(const QString &namespaceId, const QString &tag);

} // namespace quor
