#pragma once

#include "quor/src/services/arguments.h"

#include <QString>

#include <optional>

class QDomElement;

namespace quor {

class MusicLibrary;

// The speaker's current track, read from GetPositionInfo and its DIDL-Lite metadata.
struct TrackInfo {
    QString title;
    QString artist;
    QString album;
    QString albumArt;                   // absolute address, or empty
    QString position = QStringLiteral("0:00:00");
    QString playlistPosition = QStringLiteral("0");
    QString duration = QStringLiteral("0:00:00");
    QString uri;
    std::optional<QString> metadata;    // TrackMetaData as received

    bool operator==(const TrackInfo &) const = default;
};

// Builds the record from GetPositionInfo's output arguments; album art is made absolute
// on the library's speaker. Unparsable metadata is logged and leaves the fields empty.
TrackInfo trackInfoFromPositionInfo(const Response &positionInfo, const MusicLibrary &library);

// Whether a title only repeats the track's own address (plain or percent-decoded);
// library tracks keep theirs.
bool titleInUri(const QString &title, const QString &uri);

// Title, artist and album of a radio stream item; a field the stream does not give stays unset.
struct RadioFields {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
};
RadioFields parseRadioMetadata(const QDomElement &item, const QString &uri);

} // namespace quor
