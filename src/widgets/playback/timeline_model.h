#pragma once

#include <QColor>
#include <QList>

#include <functional>
#include <optional>

namespace halcyra {

enum class MarkerStyle {
    handle,   // trim or position handle: full-height line and a round knob
    playhead, // thin line, with a triangle when draggable
};

struct TimelineMarker {
    double time = 0; // seconds
    MarkerStyle style = MarkerStyle::handle;
    QColor color;
    bool draggable = false;
    std::function<void(double)> onDrag;    // every move while grabbed, and once at the grab
    std::function<void(double)> onDragEnd; // the last time, when the pointer lifts
};

// Covers start ≤ t < end.
struct TimelineRegion {
    double start = 0;
    double end = 0;
    QColor color;
    bool operator==(const TimelineRegion &) const = default;
};

// Everything one frame of the timeline is drawn from.
struct TimelineScene {
    double viewStart = 0;
    double viewEnd = 0;
    QList<TimelineRegion> regions;
    QList<TimelineMarker> markers;
    std::optional<double> windowStart;
    std::optional<double> windowEnd;
    QList<double> peaks;
    std::optional<double> peaksStart;
    std::optional<double> peaksEnd;
    bool showRuler = false;
    double height = 40;
    double trackThickness = 6;
    double handleSize = 18;
    // The part the keyboard moves, ringed: -1 the whole bar (seeking), else a marker's index.
    std::optional<int> focusedPart;
};

} // namespace halcyra
