#pragma once

#include "timeline_model.h"

#include <QColor>
#include <QFont>

class QPainter;

namespace halcyra::timeline {

// Paints one frame of the timeline in a box of `width` × scene.height whose top left is the
// painter's origin: track or waveform, handle lines, playheads, framed window, ruler, then
// the handles' knobs (which may reach past the box's ends). Holds no cache.
void paintTimeline(QPainter &painter, const TimelineScene &scene, double width, const QColor &ink, const QFont &rulerFont);

// Ink at opacity n means alpha n of 255.
QColor inkAt(const QColor &ink, int alpha);

} // namespace halcyra::timeline
