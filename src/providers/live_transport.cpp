#include "live_transport.h"

namespace halcyra {

QCoro::Task<QUrl> resolveLiveAddress(RadioStation station)
{
    co_return QUrl(station.playUrl(), QUrl::StrictMode);
}

bool isHlsUrl(const QString &address)
{
    return address.contains(QStringLiteral(".m3u8"), Qt::CaseInsensitive);
}

} // namespace halcyra
