/*
 * Serialises a station list as an M3U or PLS file, in a format the caller picks or takes from a
 * file name's ending. Titles pass through the same cleaning the reader applies, at the reader's
 * title limit.
 */
#include "playlist_writer.h"

#include "playlist_reader.h"
#include "playlist_text.h"

namespace halcyra::PlaylistWriter {

std::optional<Format> formatForFileName(const QString &fileName)
{
    if (fileName.endsWith(u".m3u", Qt::CaseInsensitive) || fileName.endsWith(u".m3u8", Qt::CaseInsensitive))
        return Format::m3u;
    if (fileName.endsWith(u".pls", Qt::CaseInsensitive))
        return Format::pls;
    return std::nullopt;
}

QByteArray write(const QList<PlaylistEntry> &entries, Format format)
{
    QString text;
    if (format == Format::m3u) {
        text += QStringLiteral("#EXTM3U\n");
        for (const PlaylistEntry &entry : entries) {
            // The -1 duration marks the length as unknown.
            text += QStringLiteral("#EXTINF:-1,") + PlaylistText::cleanTitle(entry.title, PlaylistReader::maximumTitleLength)
                    + u'\n' + entry.address.toString(QUrl::FullyEncoded) + u'\n';
        }
    } else {
        text += QStringLiteral("[playlist]\n");
        // PLS keys count from 1, and NumberOfEntries takes the last number, so an empty list
        // writes NumberOfEntries=0.
        int number = 0;
        for (const PlaylistEntry &entry : entries) {
            const QString n = QString::number(++number);
            text += QStringLiteral("File") + n + u'=' + entry.address.toString(QUrl::FullyEncoded) + u'\n';
            text += QStringLiteral("Title") + n + u'=' + PlaylistText::cleanTitle(entry.title, PlaylistReader::maximumTitleLength) + u'\n';
            text += QStringLiteral("Length") + n + QStringLiteral("=-1\n");
        }
        text += QStringLiteral("NumberOfEntries=") + QString::number(number) + QStringLiteral("\nVersion=2\n");
    }
    return text.toUtf8();
}

} // namespace halcyra::PlaylistWriter
