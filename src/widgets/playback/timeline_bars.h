#pragma once

#include <QColor>
#include <QRgb>

class QImage;
class QPainter;

namespace halcyra::timeline {

// Where the waveform's bars go: straight into the pixels of an image when the painter draws
// on one without scaling or clipping (the painted item's own texture), else through fillRect.
// Antialiased shape filling in the raster engine costs tens of microseconds per bar, and
// even whole-pixel fillRect calls add up to about a millisecond per frame.
class BarTarget {
public:
    explicit BarTarget(QPainter &p);
    // Blends `colour` scaled by `coverage` over a column of whole pixels.
    void fill(int col, int row, int rows, const QColor &colour, double coverage);

private:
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
void fillBar(BarTarget &target, double x, double top, double bottom, double half, const QColor &colour);

} // namespace halcyra::timeline
