/*
 * Paints one frame of the timeline from a TimelineScene in a fixed back-to-front order. The layers
 * are the track (or the waveform when peaks exist), marker lines, the window frame, the ruler
 * below the track, handle knobs and the focus ring. Each layer places times through xOf, so times
 * outside the view land outside 0…width unless that layer clamps them. The painter's state is
 * saved and restored around the whole frame.
 */
#include "timeline_painter.h"

#include "timeline_bars.h"
#include "timeline_geometry.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace halcyra::timeline {

// Returns ink with its alpha replaced on the 0…255 scale; the layers use it for their faint
// shades.
QColor inkAt(const QColor &ink, int alpha)
{
    QColor c = ink;
    c.setAlpha(alpha);
    return c;
}

namespace {

void paintTrack(QPainter &p, const TimelineScene &scene, double width, double track, const QColor &ink)
{
    const double half = scene.trackThickness / 2;
    // The band is centred vertically in the track area. Regions are drawn over it in list order,
    // clamped to the width.
    const QRectF band(0, track / 2 - half, width, scene.trackThickness);
    p.setPen(Qt::NoPen);
    p.setBrush(inkAt(ink, 45));
    p.drawRoundedRect(band, 3, 3);
    for (const TimelineRegion &region : scene.regions) {
        const double left = std::clamp(xOf(scene, region.start, width), 0.0, width);
        const double right = std::clamp(xOf(scene, region.end, width), 0.0, width);
        if (left >= right)
            continue;
        p.setBrush(region.color);
        p.drawRoundedRect(QRectF(left, band.top(), right - left, band.height()), 3, 3);
    }
}

const QColor *regionColourAt(const TimelineScene &scene, double t)
{
    for (const TimelineRegion &region : scene.regions) {
        // The first region containing t wins, so where regions overlap the earlier one gives the
        // colour; each end is exclusive.
        if (region.start <= t && t < region.end)
            return &region.color;
    }
    return nullptr;
}

void paintWaveform(QPainter &p, const TimelineScene &scene, double width, double track, const QColor &ink)
{
    const int n = barCount(width);
    const double viewSpan = span(scene);
    const double peaksStart = scene.peaksStart.value_or(scene.viewStart);
    const double peaksEnd = scene.peaksEnd.value_or(scene.viewEnd);
    // Peaks may cover a different time range than the view. Bars map their times through
    // peaksStart…peaksEnd, and times beyond that range clamp to the first or last peak.
    const double peakSpan = peaksEnd - peaksStart > 0 ? peaksEnd - peaksStart : 1.0;
    const double maximum = 0.86 * track;
    // Bars reach at most 86% of the track and are never shorter than 1.5 px, or than that maximum
    // when the track is smaller.
    const double minimum = std::min(1.5, maximum);
    const double centre = track / 2;
    const QColor neutral = inkAt(ink, 90);

    // A bar is a line 1.98 px wide with round ends.
    constexpr double half = 1.98 / 2;
    BarTarget target(p);
    for (int j = 0; j < n; ++j) {
        const double t0 = scene.viewStart + double(j) / n * viewSpan;
        const double t1 = scene.viewStart + double(j + 1) / n * viewSpan;
        const double u = std::clamp((t0 - peaksStart) / peakSpan, 0.0, 1.0);
        const double w = std::clamp((t1 - peaksStart) / peakSpan, 0.0, 1.0);
        const double amp = std::clamp(amplitude(scene.peaks, u, w), 0.0, 1.0);
        // The upper bound max(minimum, maximum) keeps clamp's low bound at or below its high bound
        // on a tiny track.
        const double length = std::clamp(amp * maximum, minimum, std::max(minimum, maximum));
        // Each bar takes the colour of the region at its middle time, else the neutral ink.
        const QColor *region = regionColourAt(scene, (t0 + t1) / 2);
        // Example: 300 px gives 100 bars centred at 1.5, 4.5, … px, 3 px apart.
        const double x = (j + 0.5) / n * width;
        fillBar(target, x, centre - length / 2, centre + length / 2, half, region ? *region : neutral);
    }
}

void paintMarkers(QPainter &p, const TimelineScene &scene, double width, double track, const QColor &ink)
{
    p.setPen(Qt::NoPen);
    for (const TimelineMarker &marker : scene.markers) {
        if (marker.style != MarkerStyle::handle)
            continue;
        const double x = xOf(scene, marker.time, width);
        // Handle lines are 3 px wide and full track height, and are drawn before playheads so a
        // playhead lies on top.
        p.fillRect(QRectF(x - 1.5, 0, 3, track), ink);
    }
    for (const TimelineMarker &marker : scene.markers) {
        if (marker.style != MarkerStyle::playhead)
            continue;
        const double x = xOf(scene, marker.time, width);
        p.fillRect(QRectF(x - 1, 2, 2, std::max(0.0, track - 4)), marker.color);
        if (marker.draggable) {
            const QPointF triangle[3] = {{x - 6.5, 0}, {x + 6.5, 0}, {x, 10}};
            p.setBrush(marker.color);
            p.drawPolygon(triangle, 3);
        }
    }
}

void paintWindow(QPainter &p, const TimelineScene &scene, double width, double track, const QColor &ink)
{
    // A window missing either end, or with no width, draws nothing.
    if (!scene.windowStart || !scene.windowEnd || *scene.windowEnd <= *scene.windowStart)
        return;
    const double left = std::clamp(xOf(scene, *scene.windowStart, width), 0.0, width);
    const double right = std::clamp(xOf(scene, *scene.windowEnd, width), 0.0, width);
    const QRectF frame(left, 1, right - left, std::max(0.0, track - 2));
    p.setPen(Qt::NoPen);
    p.setBrush(inkAt(ink, 18));
    p.drawRoundedRect(frame, 4, 4);
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 4, 4);
}

void paintRuler(QPainter &p, const TimelineScene &scene, double width, double y0, const QColor &ink, const QFont &font)
{
    const double viewSpan = span(scene);
    const double interval = niceInterval(viewSpan, width);
    const double minor = interval / 5;
    // The microsecond slack keeps a tick that falls exactly on the view's end despite rounding.
    const double endLimit = scene.viewStart + viewSpan + 0.000001;

    QPen tick(inkAt(ink, 70), 1);
    tick.setCapStyle(Qt::FlatCap);
    p.setPen(tick);
    QVarLengthArray<QLineF, 256> lines;
    // Ticks are counted by index, so rounding never adds or drops one on a long view.
    const double firstMinor = std::ceil(scene.viewStart / minor);
    // There are five minor ticks per labelled interval; at most 4096 minor and 1024 major ticks
    // are drawn, which bounds the work on an extreme span.
    for (double k = firstMinor; k * minor <= endLimit && lines.size() < 4096; k += 1) {
        const double x = xOf(scene, k * minor, width);
        lines.append(QLineF(x, y0, x, y0 + 3));
    }
    p.drawLines(lines.constData(), int(lines.size()));

    lines.clear();
    tick.setColor(inkAt(ink, 140));
    p.setPen(tick);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const QColor labelColour = inkAt(ink, 190);
    const double firstMajor = std::ceil(scene.viewStart / interval);
    for (double k = firstMajor; k * interval <= endLimit && lines.size() < 1024; k += 1) {
        const double t = k * interval;
        const double x = xOf(scene, t, width);
        lines.append(QLineF(x, y0, x, y0 + 6));
        const QString label = formatTick(t, interval);
        const double labelWidth = metrics.horizontalAdvance(label);
        // A label wider than the box starts at its left edge.
        const double left = std::max(0.0, std::min(x - labelWidth / 2, width - labelWidth));
        p.setPen(labelColour);
        p.drawText(QPointF(left, y0 + 7 + metrics.ascent()), label);
        p.setPen(tick);
    }
    p.drawLines(lines.constData(), int(lines.size()));
}

void paintKnobs(QPainter &p, const TimelineScene &scene, double width, double track, const QColor &ink)
{
    const double d = scene.handleSize;
    p.setPen(QPen(ink, 2));
    for (const TimelineMarker &marker : scene.markers) {
        if (marker.style != MarkerStyle::handle)
            continue;
        const double left = xOf(scene, marker.time, width) - d / 2;
        // Each knob is centred on its marker's line and on the track's middle.
        const double top = (track - d) / 2;
        p.setBrush(marker.color);
        // The border lies inside the knob's box, as a bordered round box draws it.
        p.drawEllipse(QRectF(left + 1, top + 1, d - 2, d - 2));
    }
}

void paintFocus(QPainter &p, const TimelineScene &scene, double width, double track, const QColor &ink)
{
    if (!scene.focusedPart)
        return;
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    const int part = *scene.focusedPart;
    // Any part outside the markers, seekPart included, rings the whole bar, reaching 3 px past
    // each side.
    if (part < 0 || part >= scene.markers.size()) {
        p.drawRoundedRect(QRectF(-3, 1, width + 6, std::max(0.0, track - 2)), 6, 6);
        return;
    }
    const TimelineMarker &marker = scene.markers[part];
    const double x = xOf(scene, marker.time, width);
    if (marker.style == MarkerStyle::handle) {
        // A handle's ring is 6 px larger than its knob, leaving 3 px all round; a playhead gets a
        // box 12 px wide.
        const double d = scene.handleSize + 6;
        p.drawEllipse(QRectF(x - d / 2, (track - d) / 2, d, d));
    } else {
        p.drawRoundedRect(QRectF(x - 6, 1, 12, std::max(0.0, track - 2)), 4, 4);
    }
}

} // namespace

void paintTimeline(QPainter &p, const TimelineScene &scene, double width, const QColor &ink, const QFont &rulerFont)
{
    // A non-positive width draws nothing.
    if (width <= 0)
        return;
    p.save();
    // Antialiasing affects the shapes only; waveform bars compute their own coverage, and
    // BarTarget bypasses the painter when it writes pixels directly.
    p.setRenderHint(QPainter::Antialiasing);
    const double track = trackHeight(scene);
    if (scene.peaks.isEmpty())
        paintTrack(p, scene, width, track, ink);
    else
        paintWaveform(p, scene, width, track, ink);
    paintMarkers(p, scene, width, track, ink);
    paintWindow(p, scene, width, track, ink);
    if (scene.showRuler)
        paintRuler(p, scene, width, track, ink, rulerFont);
    paintKnobs(p, scene, width, track, ink);
    paintFocus(p, scene, width, track, ink);
    p.restore();
}

} // namespace halcyra::timeline
