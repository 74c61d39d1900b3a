#pragma once

#include <QSet>
#include <QString>

namespace halcyra {

// Where downloaded episodes go and what their files are called. Names come from feeds, so
// they are made safe for any file system before they touch the disk.

// The folder under which every show gets its own folder: the user's music folder (the
// documents folder when there is none) / "Halcyra Radio".
QString defaultDownloadsRoot();

// A file or folder name made from outside text: no path separators, no control characters,
// no leading or trailing dots or blanks (so never "." or ".."), at most maxBytes bytes of
// UTF-8 without cutting a character in half. Empty results give fallback.
QString safeFileName(const QString &text, const QString &fallback, int maxBytes = 180);

// The file extension of an enclosure address ("mp3"), or "mp3" when the address has no
// plausible one.
QString enclosureExtension(const QString &address);

// A path in folder for base.extension that no file (nor its partial download) uses yet and
// that is not in taken: "name.mp3", then "name (2).mp3", "name (3).mp3" ...
QString uniqueDownloadPath(const QString &folder, const QString &base, const QString &extension,
                           const QSet<QString> &taken);

// The partial file of a download; renamed to the final path only when complete.
QString partialPathFor(const QString &finalPath);

} // namespace halcyra
