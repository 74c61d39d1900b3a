/*
 * Maps between time and pixels on the timeline, samples waveform peaks for each bar, and picks and
 * formats ruler intervals. Gestures::grab chooses a target once per press, apply reports each
 * later move's time to it, and release or cancel ends the gesture. Only the target, the marker
 * index and the last time are kept, so the scene and the seek callback must be passed again on
 * every call.
 */
#include "timeline_geometry.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace halcyra::timeline {

double span(const TimelineScene &scene)
{
    const double s = scene.viewEnd - scene.viewStart;
    return s == 0 ? 1.0 : s;
}

double trackHeight(const TimelineScene &scene)
{
    return scene.showRuler ? scene.height - rulerHeight : scene.height;
}

double xOf(const TimelineScene &scene, double time, double width)
{
    return (time - scene.viewStart) / span(scene) * width;
}

double timeFromX(const TimelineScene &scene, double x, double width)
{
    // A non-positive width maps every x to the view's start.
    const double fraction = width > 0 ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    const double time = scene.viewStart + fraction * (scene.viewEnd - scene.viewStart);
    return std::clamp(time, std::min(scene.viewStart, scene.viewEnd), std::max(scene.viewStart, scene.viewEnd));
}

int barCount(double width)
{
    // Example: 300 px gives 100 bars, and 10 px would give 3, raised to 8.
    return int(std::clamp<double>(std::round(width / 3), 8, 4096));
}

double amplitude(const QList<double> &peaks, double u, double w)
{
    const qsizetype n = peaks.size();
    if (n == 0)
        return 0;
    // A range covering at least one whole peak averages every peak it touches: with 10 peaks, u
    // 0.12 and w 0.35 average peaks 1 through 3.
    if ((w - u) * double(n) >= 1) {
        const qsizetype first = std::clamp<qsizetype>(qsizetype(std::floor(u * double(n))), 0, n - 1);
        const qsizetype stop = std::clamp<qsizetype>(qsizetype(std::ceil(w * double(n))), 1, n);
        if (first >= stop)
            return 0;
        double sum = 0;
        for (qsizetype i = first; i < stop; ++i)
            sum += peaks[i];
        return sum / double(stop - first);
    }
    // p is the range's centre in peak units, measured from peak centres, so it blends the two
    // neighbouring peaks. With n 10 and centre 0.27, p is 2.2, which takes 80% of peak 2 and 20%
    // of peak 3.
    const double p = (u + w) / 2 * double(n) - 0.5;
    const double f = std::floor(p);
    const double a = peaks[std::clamp<qsizetype>(qsizetype(f), 0, n - 1)];
    const double b = peaks[std::clamp<qsizetype>(qsizetype(f) + 1, 0, n - 1)];
    return a + (b - a) * (p - f);
}

double niceInterval(double span, double width)
{
    static constexpr std::array<double, 16> steps{0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    // Aims for one label per 64 px, between 2 and 16 labels. A 120 s view at 640 px wants 10
    // labels, so raw is 12 s and the pick is 15 s.
    const double target = std::clamp(width / 64, 2.0, 16.0);
    const double raw = span / target;
    for (double step : steps) {
        if (step >= raw)
            return step;
    }
    return steps.back();
}

QString formatTick(double seconds, double interval)
{
    const qint64 ms = std::llround(seconds * 1000);
    const qint64 hours = ms / 3600000;
    const qint64 minutes = (ms % 3600000) / 60000;
    const double secs = double(ms % 60000) / 1000.0;
    // Whole-second intervals show two-digit seconds; finer ones show one decimal padded to four
    // characters, as "02.5".
    const QString secondsText = interval >= 1
        ? QStringLiteral("%1").arg(std::llround(secs), 2, 10, QLatin1Char('0'))
        : QStringLiteral("%1").arg(secs, 4, 'f', 1, QLatin1Char('0'));
    if (hours == 0)
        return QString::number(minutes) + u':' + secondsText;
    return QString::number(hours) + u':' + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')) + u':' + secondsText;
}

void Gestures::grab(const TimelineScene &scene, const std::function<void(double)> &onSeek, double x, double width)
{
    int best = -1;
    // Only a marker within grabDistance pixels of the press can be grabbed; otherwise the press
    // seeks if a seek callback exists.
    double bestDistance = grabDistance;
    for (int i = 0; i < scene.markers.size(); ++i) {
        const TimelineMarker &marker = scene.markers[i];
        if (!marker.draggable || !marker.onDrag)
            continue;
        const double distance = std::abs(xOf(scene, marker.time, width) - x);
        // On equal distance the later marker wins.
        if (distance <= bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best >= 0) {
        m_target = Target::marker;
        m_marker = best;
    } else {
        m_target = onSeek ? Target::seek : Target::none;
        m_marker = -1;
    }
    // The grab counts as the first move, so the target hears the press position at once.
    apply(scene, onSeek, x, width);
}

void Gestures::apply(const TimelineScene &scene, const std::function<void(double)> &onSeek, double x, double width)
{
    const double time = timeFromX(scene, x, width);
    m_lastTime = time;
    // Callbacks are copied first: the owner may rebuild the scene from inside them.
    if (m_target == Target::seek && onSeek) {
        const auto callback = onSeek;
        callback(time);
    } else if (m_target == Target::marker && m_marker < scene.markers.size() && scene.markers[m_marker].onDrag) {
        const auto callback = scene.markers[m_marker].onDrag;
        callback(time);
    }
}

void Gestures::release(const TimelineScene &scene)
{
    const Target target = m_target;
    const int marker = m_marker;
    // Clearing the state before the drag-end callback lets that callback start a new gesture
    // without it being undone; cancel leaves m_lastTime, which the callback still receives.
    cancel();
    if (target == Target::marker && marker < scene.markers.size() && scene.markers[marker].onDragEnd) {
        const auto callback = scene.markers[marker].onDragEnd;
        callback(m_lastTime);
    }
}

} // namespace halcyra::timeline
