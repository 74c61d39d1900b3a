/*
 * Holds one favicon request open in a shared cache for the icon on show. localFileFor requests an
 * http or https address once and releases the previous address when the address changes or becomes
 * unusable. The destructor releases the last one held.
 */
#include "station_icon_hold.h"

#include "widgets/station/favicon_cache.h"

#include <utility>

namespace halcyra {

StationIconHold::StationIconHold(std::shared_ptr<FaviconCache> favicons)
    : m_favicons(std::move(favicons))
{
}

StationIconHold::~StationIconHold()
{
    // An empty address means nothing was requested, so there is nothing to release.
    if (!m_address.isEmpty())
        m_favicons->release(m_address);
}

QUrl StationIconHold::localFileFor(const QString &faviconAddress)
{
    const QUrl address(faviconAddress, QUrl::StrictMode);
    const bool usable = address.isValid() && (address.scheme() == u"http" || address.scheme() == u"https");
    // An unusable address also drops the held icon, leaving address() empty.
    if (!usable) {
        if (!m_address.isEmpty())
            m_favicons->release(std::exchange(m_address, QUrl()));
        return {};
    }
    if (address != m_address) {
        if (!m_address.isEmpty())
            m_favicons->release(m_address);
        m_address = address;
        // Fetched while the station plays; the cache's ready() tells when it is there.
        m_favicons->request(address);
    }
    return m_favicons->localUrl(address);
}

} // namespace halcyra
