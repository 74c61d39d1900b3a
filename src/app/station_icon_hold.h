#pragma once

#include <QString>
#include <QUrl>

#include <memory>

namespace halcyra {

class FaviconCache;

// The icon of the station now shown, held in the favicon cache while it is shown: asked for
// once per station, released when the station changes or the holder goes.
class StationIconHold {
public:
    explicit StationIconHold(std::shared_ptr<FaviconCache> favicons);
    ~StationIconHold();
    StationIconHold(const StationIconHold &) = delete;
    StationIconHold &operator=(const StationIconHold &) = delete;

    // The cached file of `faviconAddress`; empty until it is fetched, and for an address that
    // is not http or https.
    QUrl localFileFor(const QString &faviconAddress);
    // The icon asked for now (empty when none).
    const QUrl &address() const { return m_address; }
    FaviconCache &cache() const { return *m_favicons; }

private:
    std::shared_ptr<FaviconCache> m_favicons;
    QUrl m_address;
};

} // namespace halcyra
