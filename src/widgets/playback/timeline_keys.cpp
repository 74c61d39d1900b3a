/*
 * Keyboard navigation for the timeline: keyParts lists the focusable parts, partTime says where
 * one stands, and keyTarget adds a step sized from the view's span to give the time a key moves it
 * to.
 */
#include "timeline_keys.h"

#include "timeline_geometry.h"

#include <algorithm>

namespace halcyra::timeline {

QList<int> keyParts(const TimelineScene &scene, bool seekEnabled)
{
    QList<int> parts;
    if (seekEnabled)
        parts.append(seekPart);
    for (int i = 0; i < scene.markers.size(); ++i) {
        if (scene.markers[i].draggable)
            parts.append(i);
    }
    return parts;
}

double partTime(const TimelineScene &scene, int part)
{
    // Any index outside the markers, seekPart included, is treated as the seek.
    if (part >= 0 && part < scene.markers.size())
        return scene.markers[part].time;
    for (const TimelineMarker &marker : scene.markers) {
        if (marker.style == MarkerStyle::playhead)
            return marker.time;
    }
    for (const TimelineMarker &marker : scene.markers) {
        if (!marker.draggable)
            return marker.time;
    }
    return scene.viewStart;
}

double smallStep(double span)
{
    // 5 s, as the scrub bar's arrows; finer on a view shorter than 100 s.
    return std::clamp(span / 100, 0.1, 5.0);
}

double largeStep(double span)
{
    // Example: a 30 s view steps 0.3 s small and 3 s large, and a 0.5 s view steps 0.1 s both
    // ways, so the large step is never below the small one.
    return std::max(span / 10, smallStep(span));
}

std::optional<double> keyTarget(const TimelineScene &scene, int part, int key, Qt::KeyboardModifiers modifiers)
{
    const double viewSpan = span(scene);
    // The end is rebuilt from span, so an empty view still offers a one-second range to move in.
    const double viewEnd = scene.viewStart + viewSpan;
    const double now = partTime(scene, part);
    const bool large = modifiers.testFlag(Qt::ShiftModifier);
    double target = now;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        target = now - (large ? largeStep(viewSpan) : smallStep(viewSpan));
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        target = now + (large ? largeStep(viewSpan) : smallStep(viewSpan));
        break;
    case Qt::Key_PageDown:
        target = now - largeStep(viewSpan);
        break;
    case Qt::Key_PageUp:
        target = now + largeStep(viewSpan);
        break;
    case Qt::Key_Home:
        target = scene.viewStart;
        break;
    case Qt::Key_End:
        target = viewEnd;
        break;
    default:
        return std::nullopt;
    }
    // Steps past either end stop there: Left at the view's start stays at the start.
    return std::clamp(target, scene.viewStart, viewEnd);
}

} // namespace halcyra::timeline
