#pragma once

#include "timeline_model.h"

#include <QList>
#include <Qt>

#include <optional>

namespace halcyra::timeline {

// Keyboard access to the timeline. Its parts take the keyboard in Tab order: the seek first
// (when seeking is on), then each marker that can be dragged.
constexpr int seekPart = -1;

QList<int> keyParts(const TimelineScene &scene, bool seekEnabled);
// Where a part stands: a marker at its time; the seek at the position shown (the first
// playhead, else the first marker that cannot be dragged), else at the view's start.
double partTime(const TimelineScene &scene, int part);
// Arrows move by a small step, Page Up/Down and Shift+arrows by a tenth of the view, Home
// and End to the view's ends.
double smallStep(double span);
double largeStep(double span);
// Where a key moves a part, inside the view; none for a key that does not move it.
std::optional<double> keyTarget(const TimelineScene &scene, int part, int key, Qt::KeyboardModifiers modifiers);

} // namespace halcyra::timeline
