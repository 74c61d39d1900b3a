/*
 * Picks the segment address out of one FFmpeg HLS log line, and returns nothing for any other line
 * or for an address that is relative or invalid.
 */
#include "hls_log_line.h"

#include <QByteArray>

namespace halcyra::host {

std::optional<QUrl> hlsSegmentOpened(const char *prefix, const char *text)
{
    if (!prefix || !text || qstrcmp(prefix, "ffmpeg/demuxer") != 0)
        return std::nullopt;
    static const QByteArray head = "hls: Opening '";
    static const QByteArray tail = "' for reading";
    const QByteArray line = QByteArray(text).trimmed();
    // The size check rejects a line that is only head and tail, such as "hls: Opening '' for
    // reading".
    if (!line.startsWith(head) || !line.endsWith(tail) || line.size() <= head.size() + tail.size())
        return std::nullopt;
    const QUrl address = QUrl::fromEncoded(line.mid(head.size(), line.size() - head.size() - tail.size()));
    if (!address.isValid() || address.isRelative())
        return std::nullopt;
    return address;
}

} // namespace halcyra::host
