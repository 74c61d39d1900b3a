#pragma once

#include <QString>

namespace quor {

class Quor;
class ContentDirectory;

// The speaker's music library; the system only uses it to make album-art addresses absolute.
class MusicLibrary {
public:
    MusicLibrary(Quor *device, ContentDirectory *contentDirectory);

    Quor *device() const { return m_device; }
    ContentDirectory *contentDirectory() const { return m_contentDirectory; }

    // http: and https: addresses stay; anything else is a path on the speaker's own web server.
    QString buildAlbumArtFullUri(const QString &url) const;

private:
    Quor *m_device;
    ContentDirectory *m_contentDirectory;
};

} // namespace quor
