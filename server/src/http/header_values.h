#pragma once

#include <QByteArray>
#include <QString>

namespace halcyra::server {

// What may stand in a reply head. Beast writes names and values as given, so a line break in
// either would end the header early and start one of the sender's choosing.
bool isHeaderName(const QByteArray &name);   // an RFC 9110 token
bool isHeaderValue(const QByteArray &value); // visible characters, spaces and tabs; no CR, LF, NUL

// "type/subtype" with optional "; name=value" parameters (RFC 9110 media-type), ASCII only.
bool isMediaType(const QString &text);

} // namespace halcyra::server
