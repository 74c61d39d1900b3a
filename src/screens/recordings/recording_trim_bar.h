#pragma once

#include <QColor>
#include <QVariantList>

#include <optional>

namespace halcyra::trim_bar {

// What the editor's two timelines show: the selection as regions, and the playhead and
// handles as markers in the form PlaybackTimeline takes. Later markers win ties, so of two
// coinciding handles the end is grabbed, and a handle wins over the playhead.

inline const QColor selectionColor{0xFF, 0x8A, 0x80};
inline const QColor handleColor{0xFF, 0xD5, 0x4F};
constexpr int outsideAlpha = 70;

enum class Marker { playhead, start, end };

// The whole recording, 0 to total (1 when total is not above 0).
double viewEnd(double total);
QVariantList regions(double start, double end, double total);
// The playhead (clamped into the view) first when a position is known, then both handles.
QVariantList markers(std::optional<double> position, double start, double end, double total, const QColor &ink);
// Which marker a PlaybackTimeline index stands for, given whether a playhead was drawn.
Marker markerAt(int index, bool hasPlayhead);

// The zoomed view of one end (handle at h) over [windowStart, windowEnd].
QVariantList fineRegions(bool endSide, double windowStart, double windowEnd, double handle);
// The playhead only while within the window (0.05 s slack), clamped into it; then the handle.
QVariantList fineMarkers(std::optional<double> position, double windowStart, double windowEnd, double handle,
                         const QColor &ink);
bool fineShowsPlayhead(std::optional<double> position, double windowStart, double windowEnd);

} // namespace halcyra::trim_bar
