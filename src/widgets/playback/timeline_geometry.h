#pragma once

#include "timeline_model.h"

#include <QString>

namespace halcyra::timeline {

constexpr double rulerHeight = 20;
constexpr double grabDistance = 24;

// viewEnd − viewStart, or 1 for an empty view.
double span(const TimelineScene &scene);
double trackHeight(const TimelineScene &scene);
double xOf(const TimelineScene &scene, double time, double width);
// The time under x, inside the view.
double timeFromX(const TimelineScene &scene, double x, double width);
// One bar per 3 px, 8…4096 bars.
int barCount(double width);
// The mean of the peaks under fractions u…w of the list, or the interpolation between
// neighbouring peaks for a bar narrower than one peak.
double amplitude(const QList<double> &peaks, double u, double w);
// The ruler's labelled interval for a view span drawn over `width` pixels.
double niceInterval(double span, double width);
// "1:15", "0:02.5", "1:02:05".
QString formatTick(double seconds, double interval);

// Turns presses and drags into marker drags or seeks.
class Gestures {
public:
    enum class Target { none, seek, marker };

    void grab(const TimelineScene &scene, const std::function<void(double)> &onSeek, double x, double width);
    void apply(const TimelineScene &scene, const std::function<void(double)> &onSeek, double x, double width);
    void release(const TimelineScene &scene);
    // A cancelled tap forgets the target without any callback.
    void cancel() { m_target = Target::none; m_marker = -1; }

    Target target() const { return m_target; }
    int markerIndex() const { return m_marker; }
    double lastTime() const { return m_lastTime; }

private:
    Target m_target = Target::none;
    int m_marker = -1;
    double m_lastTime = 0;
};

} // namespace halcyra::timeline
