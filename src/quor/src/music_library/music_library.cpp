#include "music_library.h"

#include "quor/src/core/quor.h"
#include "quor/src/core/quor_settings.h"

namespace quor {

MusicLibrary::MusicLibrary(Quor *device, ContentDirectory *contentDirectory)
    : m_device(device)
    , m_contentDirectory(contentDirectory)
{
}

QString MusicLibrary::buildAlbumArtFullUri(const QString &url) const
{
    if (url.startsWith(QStringLiteral("http:")) || url.startsWith(QStringLiteral("https:")))
        return url;
    const QString origin = QStringLiteral("http://") + m_device->ipAddress() + u':' + QString::number(QuorSettings::port());
    // Without the slash the path would run into the port number ("...:1400getaa").
    const QString path = url.startsWith(u'/') ? url : u'/' + url;
    return origin + path;
}

} // namespace quor
