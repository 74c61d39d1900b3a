#include "timeline_painter.h"

#include "timeline_geometry.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace halcyra::timeline {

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
        if (region.start <= t && t < region.end)
            return &region.color;
    }
    return nullptr;
}

// Where the bars go: straight into the pixels of an image when the painter draws on one
// without scaling or clipping (the painted item's own texture), else through fillRect.
// Antialiased shape filling in the raster engine costs tens of microseconds per bar, and
// even whole-pixel fillRect calls add up to about a millisecond per frame.
class BarTarget {
public:
    explicit BarTarget(QPainter &p)
        : m_painter(p)
    {
        const QTransform t = p.transform();
        if (p.device() && p.device()->devType() == QInternal::Image && !p.hasClipping()
            && t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy())) {
            auto *image = static_cast<QImage *>(p.device());
            if (image->format() == QImage::Format_ARGB32_Premultiplied && image->devicePixelRatio() == 1.0) {
                m_image = image;
                m_pixels = reinterpret_cast<QRgb *>(image->bits());
                m_stride = image->bytesPerLine() / int(sizeof(QRgb));
                m_dx = int(t.dx());
                m_dy = int(t.dy());
            }
        }
    }

    // Blends `colour` scaled by `coverage` over a column of whole pixels.
    void fill(int col, int row, int rows, const QColor &colour, double coverage)
    {
        const int alpha = int(std::lround(colour.alphaF() * coverage * 255));
        if (alpha <= 0)
            return;
        if (!m_image) {
            QColor shade = colour;
            shade.setAlpha(alpha);
            m_painter.fillRect(QRect(col, row, 1, rows), shade);
            return;
        }
        const int x = col + m_dx;
        if (x < 0 || x >= m_image->width())
            return;
        const QRgb source = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha));
        const uint keep = 255 - uint(alpha);
        const int from = std::max(0, row + m_dy);
        const int to = std::min(m_image->height(), row + m_dy + rows);
        for (int y = from; y < to; ++y) {
            QRgb &pixel = m_pixels[qsizetype(y) * m_stride + x];
            pixel = source + scaled(pixel, keep);
        }
    }

private:
    // Each channel of a premultiplied pixel times a / 255, two channels per multiplication.
    static QRgb scaled(QRgb pixel, uint a)
    {
        uint redBlue = (pixel & 0xff00ff) * a;
        redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
        uint alphaGreen = ((pixel >> 8) & 0xff00ff) * a;
        alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
        return alphaGreen | redBlue;
    }

    QPainter &m_painter;
    QImage *m_image = nullptr;
    QRgb *m_pixels = nullptr;
    qsizetype m_stride = 0;
    int m_dx = 0;
    int m_dy = 0;
};

// Fills a bar 2·half wide from top to bottom with round ends of radius half, from each
// pixel's coverage. The round end is taken as a band of half a pixel at π/4 coverage: at
// under one pixel the difference from a true semicircle does not show.
void fillBar(BarTarget &target, double x, double top, double bottom, double half, const QColor &colour)
{
    constexpr double capShare = 0.785398; // π/4: a semicircle's share of its bounding band
    const auto overlap = [](double a0, double a1, double b0, double b1) {
        return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
    };
    const double capTop = top - half;
    const double capBottom = bottom + half;
    const int firstRow = int(std::floor(capTop));
    const int endRow = int(std::ceil(capBottom));
    const int firstCol = int(std::floor(x - half));
    const int endCol = int(std::ceil(x + half));
    for (int col = firstCol; col < endCol; ++col) {
        const double coverX = overlap(col, col + 1, x - half, x + half);
        if (coverX <= 0)
            continue;
        int row = firstRow;
        while (row < endRow) {
            const double body = overlap(row, row + 1, top, bottom);
            const double caps = overlap(row, row + 1, capTop, top) + overlap(row, row + 1, bottom, capBottom);
            const double coverY = std::min(1.0, body + capShare * caps);
            int runEnd = row + 1;
            // Rows wholly inside the bar share one run.
            while (body >= 1.0 && runEnd < endRow && overlap(runEnd, runEnd + 1, top, bottom) >= 1.0)
                ++runEnd;
            target.fill(col, row, runEnd - row, colour, coverX * coverY);
            row = runEnd;
        }
    }
}

void paintWaveform(QPainter &p, const TimelineScene &scene, double width, double track, const QColor &ink)
{
    const int n = barCount(width);
    const double viewSpan = span(scene);
    const double peaksStart = scene.peaksStart.value_or(scene.viewStart);
    const double peaksEnd = scene.peaksEnd.value_or(scene.viewEnd);
    const double peakSpan = peaksEnd - peaksStart > 0 ? peaksEnd - peaksStart : 1.0;
    const double maximum = 0.86 * track;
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
        const double length = std::clamp(amp * maximum, minimum, std::max(minimum, maximum));
        const QColor *region = regionColourAt(scene, (t0 + t1) / 2);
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
    const double endLimit = scene.viewStart + viewSpan + 0.000001;

    QPen tick(inkAt(ink, 70), 1);
    tick.setCapStyle(Qt::FlatCap);
    p.setPen(tick);
    QVarLengthArray<QLineF, 256> lines;
    // Ticks are counted by index, so rounding never adds or drops one on a long view.
    const double firstMinor = std::ceil(scene.viewStart / minor);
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
        const double top = (track - d) / 2;
        p.setBrush(marker.color);
        // The border lies inside the knob's box, as a bordered round box draws it.
        p.drawEllipse(QRectF(left + 1, top + 1, d - 2, d - 2));
    }
}

} // namespace

void paintTimeline(QPainter &p, const TimelineScene &scene, double width, const QColor &ink, const QFont &rulerFont)
{
    if (width <= 0)
        return;
    p.save();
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
    p.restore();
}

} // namespace halcyra::timeline
