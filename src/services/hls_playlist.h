#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace halcyra {

struct HlsSegment {
    qint64 sequence = 0;
    double durationSec = 0;
    QUrl address;   // resolved against the playlist's own address

    bool operator==(const HlsSegment &) const = default;
};

// An HLS media playlist (RFC 8216): its segments in order with their media sequence
// numbers and durations. Only what a live window needs is read; unknown tags are skipped.
struct HlsMediaPlaylist {
    double targetDurationSec = 0;
    qint64 mediaSequence = 0;
    QList<HlsSegment> segments;
    bool ended = false;   // #EXT-X-ENDLIST: no more segments will come

    double totalSec() const;

    // FormatError for a body that is not a media playlist (no "#EXTM3U" first, a master
    // playlist, a segment without a usable "#EXTINF" duration).
    static HlsMediaPlaylist parse(const QByteArray &body, const QUrl &address);

    bool operator==(const HlsMediaPlaylist &) const = default;
};

} // namespace halcyra
