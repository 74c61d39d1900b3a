/*
 * Draws waveform bars with per-pixel coverage. fillBar splits each bar into one-pixel columns and
 * vertical runs and hands each run to BarTarget::fill. At construction BarTarget decides whether
 * it writes premultiplied pixels straight into the image or falls back to fillRect.
 */
#include "timeline_bars.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace halcyra::timeline {

namespace {
// Each channel of a premultiplied pixel times a / 255, two channels per multiplication.
QRgb scaled(QRgb pixel, uint a)
{
    // Red and blue sit 16 bits apart, so both products share one word. (x + (x >> 8) + 0x80) >> 8
    // is a rounded division by 255 for each of them.
    uint redBlue = (pixel & 0xff00ff) * a;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint alphaGreen = ((pixel >> 8) & 0xff00ff) * a;
    // Alpha and green were shifted down 8 bits, so masking the high byte of each half leaves them
    // back in place.
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}
} // namespace

BarTarget::BarTarget(QPainter &p)
    : m_painter(p)
{
    const QTransform t = p.transform();
    // Direct writes need a raster image, no clip and a transform of at most a whole-pixel
    // translation, so each column and row maps to exactly one pixel.
    if (p.device() && p.device()->devType() == QInternal::Image && !p.hasClipping()
        && t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy())) {
        auto *image = static_cast<QImage *>(p.device());
        // Any other format or pixel ratio keeps the fillRect path.
        if (image->format() == QImage::Format_ARGB32_Premultiplied && image->devicePixelRatio() == 1.0) {
            m_image = image;
            m_pixels = reinterpret_cast<QRgb *>(image->bits());
            m_stride = image->bytesPerLine() / int(sizeof(QRgb));
            m_dx = int(t.dx());
            m_dy = int(t.dy());
        }
    }
}

void BarTarget::fill(int col, int row, int rows, const QColor &colour, double coverage)
{
    // Coverage scales the colour's own alpha: alpha 1.0 at coverage 0.5 gives 128, and anything
    // that rounds to 0 draws nothing.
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
    // Direct writes have no painter clip, so columns outside the image are skipped and rows are
    // cut to its height.
    if (x < 0 || x >= m_image->width())
        return;
    const QRgb source = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha));
    const uint keep = 255 - uint(alpha);
    const int from = std::max(0, row + m_dy);
    const int to = std::min(m_image->height(), row + m_dy + rows);
    for (int y = from; y < to; ++y) {
        QRgb &pixel = m_pixels[qsizetype(y) * m_stride + x];
        // Source-over on premultiplied pixels: the source plus the destination scaled by 255 −
        // alpha.
        pixel = source + scaled(pixel, keep);
    }
}

void fillBar(BarTarget &target, double x, double top, double bottom, double half, const QColor &colour)
{
    constexpr double capShare = 0.785398; // π/4: a semicircle's share of its bounding band
    const auto overlap = [](double a0, double a1, double b0, double b1) {
        return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
    };
    const double capTop = top - half;
    const double capBottom = bottom + half;
    // The rows include the caps: a bar from 10 to 20 with half 1 covers rows 9 through 20.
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
            // Example: a row half body and half cap gives 0.5 + 0.785 × 0.5 ≈ 0.89, and the total
            // is capped at 1.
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

} // namespace halcyra::timeline
