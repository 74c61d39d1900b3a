#pragma once

#include <QUrl>

#include <optional>

namespace halcyra::host {

// FFmpeg's HLS reader names every media segment it opens in a verbose log line
// ("hls: Opening '<address>' for reading"); libmpv hands it on under "ffmpeg/demuxer".
std::optional<QUrl> hlsSegmentOpened(const char *prefix, const char *text);

} // namespace halcyra::host
