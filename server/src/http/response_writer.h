#pragma once

#include "http/api_request.h"

#include <QByteArray>

namespace halcyra::server {

// Reply heads through Beast's serializer. A complete reply carries
// Content-Length; a streamed one ends the connection when it ends.
QByteArray serializeReplyHead(const Reply &reply, int httpVersion, bool keepAlive);
// "100 Continue" for a client that waits for it before sending its body.
QByteArray serializeContinue(int httpVersion);

} // namespace halcyra::server
