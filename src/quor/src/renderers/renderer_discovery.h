#pragma once

#include "quor/src/renderers/renderer_description.h"

#include <QHostAddress>
#include <QList>
#include <QUrl>

#include <qcorotask.h>

#include <chrono>

namespace halcyra {
class NetworkInterfaces;
}

namespace quor {

// A description arrives within this time and this size, or the renderer is passed over:
// an endless or trickling body must not hold the search.
inline constexpr std::chrono::milliseconds descriptionTimeLimit{3000};
inline constexpr qint64 maxDescriptionBytes = 256 * 1024;

// Finds the UPnP AV MediaRenderers that answer an SSDP search on the attached interfaces
// (the speakers' interface rule), listening 5 seconds, and reads each one's description.
// Sonos speakers are left to the speakers' own discovery; a renderer that answers on
// several addresses or several times is listed once. Never fails: a renderer that cannot be
// read is logged and left out, and no interface gives an empty list.
QCoro::Task<QList<RendererDescription>> discoverRenderers(const halcyra::NetworkInterfaces &interfaces);

// Fetches and reads one device description (no redirects, descriptionTimeLimit,
// maxDescriptionBytes); thisComputer as for parseRendererDescription. Throws halcyra::TimeoutError, SocketError, FormatError or
// HttpStatusError.
QCoro::Task<RendererDescription> fetchRendererDescription(QUrl location, QList<QHostAddress> thisComputer = {});

} // namespace quor
