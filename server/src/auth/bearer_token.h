#pragma once

#include <QByteArray>

namespace halcyra::server {

// A token as RFC 6750 writes it (b64token: letters, digits, "-._~+/" and trailing "="), no
// longer than `maxBytes`. Anything else is refused before it goes anywhere: a token is put into
// the identity provider's request head as it is, where a line break would start a header of the
// caller's choosing.
bool isBearerToken(const QByteArray &token, qsizetype maxBytes = 8192);

} // namespace halcyra::server
