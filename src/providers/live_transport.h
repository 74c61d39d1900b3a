#pragma once

#include "core/errors.h"
#include "models/station.h"

#include <QString>
#include <QUrl>

#include <qcorotask.h>

namespace halcyra {

// The chosen speaker cannot take this stream (a plain-http address it cannot be given).
class SonosCastUnavailableException : public AppError {
public:
    using AppError::AppError;
    QString toString() const override { return QStringLiteral("SonosCastUnavailableException: ") + message(); }
};

// Turns a station into the address the player opens. Every station is played directly
// from its own server for now; the service's relay and HLS mirror plug in here.
QCoro::Task<QUrl> resolveLiveAddress(RadioStation station);

// A playlist of the HLS kind (".m3u8" anywhere, in any case): rewindable when played here.
bool isHlsUrl(const QString &address);

} // namespace halcyra
