#pragma once

#include "core/errors.h"

#include <QString>

namespace halcyra {

// The chosen speaker cannot take this stream (a plain-http address it cannot be given).
class SonosCastUnavailableException : public AppError {
public:
    using AppError::AppError;
    QString toString() const override { return QStringLiteral("SonosCastUnavailableException: ") + message(); }
};

// How a live station reaches the player, chosen before it starts: through the service's HLS
// mirror (signed in; the relay is only its fallback) or directly from the station.
enum class LiveTransport { hls, direct };

// A playlist of the HLS kind (".m3u8" anywhere, in any case): rewindable when played here.
bool isHlsUrl(const QString &address);
// The address without a leading scheme and "://", for comparing addresses that a speaker
// reports with another scheme.
QString schemeless(const QString &address);
// Only "https" (in any case) counts as secure; a plain station goes through the relay.
bool isSecureAddress(const QString &address);

} // namespace halcyra
