/*
 * Parses an HLS media playlist body line by line into an HlsMediaPlaylist. Tags set the target
 * duration, media sequence and end flag, while each "#EXTINF" duration is held until the next line
 * that is not a tag; that line becomes a segment, numbered from the media sequence and resolved
 * against the playlist's address. The two helpers turn tag values into numbers or throw
 * FormatError, and totalSec sums the segment durations.
 */
#include "hls_playlist.h"

#include "core/errors.h"

#include <cmath>
#include <optional>

namespace halcyra {

namespace {
// A day per segment is far beyond any real one: a larger value is a broken playlist.
constexpr double longestSegmentSec = 86400;

double durationOf(const QByteArray &extinf)
{
    // "#EXTINF:<duration>,[<title>]"
    const QByteArray value = extinf.mid(8).split(',').first().trimmed();
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    // NaN, infinity, negative values and anything over a day are refused; only the first 32 bytes
    // of the value go into the message.
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > longestSegmentSec)
        throw FormatError(QStringLiteral("HLS segment with an unusable duration: ") + QString::fromUtf8(value.left(32)));
    return seconds;
}

qint64 integerTag(const QByteArray &line, qsizetype prefixLength)
{
    bool ok = false;
    // Both callers pass 22, the length of "#EXT-X-TARGETDURATION:" and of
    // "#EXT-X-MEDIA-SEQUENCE:"; negative numbers are refused.
    const qint64 value = line.mid(prefixLength).trimmed().toLongLong(&ok);
    if (!ok || value < 0)
        throw FormatError(QStringLiteral("HLS tag with an unusable number: ") + QString::fromUtf8(line.left(48)));
    return value;
}
} // namespace

double HlsMediaPlaylist::totalSec() const
{
    double total = 0;
    for (const HlsSegment &segment : segments)
        total += segment.durationSec;
    return total;
}

HlsMediaPlaylist HlsMediaPlaylist::parse(const QByteArray &body, const QUrl &address)
{
    const QList<QByteArray> lines = body.split('\n');
    if (lines.isEmpty() || !lines.first().trimmed().startsWith("#EXTM3U"))
        throw FormatError(QStringLiteral("Not an HLS playlist"));
    HlsMediaPlaylist playlist;
    std::optional<double> pendingDuration;
    for (const QByteArray &raw : lines) {
        // Trimming also removes the "\r" of CRLF line ends.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith("#EXTINF:")) {
            pendingDuration = durationOf(line);
        } else if (line.startsWith("#EXT-X-TARGETDURATION:")) {
            playlist.targetDurationSec = double(integerTag(line, 22));
        } else if (line.startsWith("#EXT-X-MEDIA-SEQUENCE:")) {
            // Segment numbers are fixed when a segment is appended, so a media sequence seen later
            // could no longer apply to them.
            if (!playlist.segments.isEmpty())
                throw FormatError(QStringLiteral("HLS media sequence after the first segment"));
            playlist.mediaSequence = integerTag(line, 22);
        } else if (line.startsWith("#EXT-X-ENDLIST")) {
            playlist.ended = true;
        } else if (line.startsWith("#EXT-X-STREAM-INF")) {
            throw FormatError(QStringLiteral("A master playlist, not a media playlist"));
        } else if (!line.startsWith('#')) {
            if (!pendingDuration)
                throw FormatError(QStringLiteral("HLS segment without a duration"));
            // With media sequence 100, the third segment gets 102; a relative line such as
            // "seg3.ts" is resolved against the playlist address's directory.
            playlist.segments.append({.sequence = playlist.mediaSequence + playlist.segments.size(),
                                      .durationSec = *pendingDuration,
                                      .address = address.resolved(QUrl(QString::fromUtf8(line)))});
            // A duration is used once: a second address without its own "#EXTINF" throws, and a
            // trailing "#EXTINF" with no address is dropped.
            pendingDuration.reset();
        }
    }
    return playlist;
}

} // namespace halcyra
