/*
 * Paints DownloadGlyph for each EpisodeDownloadControl state on a 24-unit grid, scaled to the
 * item's shorter side and centred. Any property change emits appearanceChanged, which schedules a
 * repaint; an unknown kind paints nothing.
 */
#include "download_glyph.h"

#include "episode_download_button.h"

#include <QPainter>
#include <QPainterPath>

namespace halcyra {

DownloadGlyph::DownloadGlyph(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &DownloadGlyph::appearanceChanged, this, [this] { update(); });
}

void DownloadGlyph::paint(QPainter *painter)
{
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate((width() - side) / 2, (height() - side) / 2);
    // A 48-pixel square gives a factor of 2; every coordinate below is in grid units.
    painter->scale(side / 24.0, side / 24.0);
    QPen pen(m_color, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    const QRectF ring(3, 3, 18, 18);
    switch (m_state) {
    case EpisodeDownloadControl::NotDownloaded:
        painter->setPen(pen);
        painter->drawLine(QPointF(12, 4), QPointF(12, 15));
        painter->drawPolyline(QList<QPointF>{{7, 10}, {12, 15}, {17, 10}});
        painter->drawLine(QPointF(5, 19.5), QPointF(19, 19.5));
        break;
    case EpisodeDownloadControl::Queued:
    // Queued shares the ring; the arc is drawn only above zero, so -1 leaves the ring empty.
    case EpisodeDownloadControl::Downloading: {
        QColor faint = m_color;
        faint.setAlphaF(0.25);
        painter->setPen(QPen(faint, 2));
        painter->drawEllipse(ring);
        if (m_progress > 0) {
            QPen arc(m_accent, 2.5);
            arc.setCapStyle(Qt::FlatCap);
            painter->setPen(arc);
            // Starts at twelve o'clock and runs clockwise; progress above 1 is capped, and 0.25
            // sweeps -1440 sixteenths, a quarter turn.
            painter->drawArc(ring, 90 * 16, -int(std::min<qreal>(m_progress, 1.0) * 360 * 16));
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_color);
        painter->drawRoundedRect(QRectF(9, 9, 6, 6), 1, 1);
        break;
    }
    case EpisodeDownloadControl::Downloaded:
        pen.setColor(m_accent);
        pen.setWidthF(2.5);
        painter->setPen(pen);
        painter->drawPolyline(QList<QPointF>{{5, 12.5}, {10, 17.5}, {19.5, 7}});
        break;
    case EpisodeDownloadControl::Failed: {
        painter->setPen(pen);
        // Open circle from 60°, running 280° anticlockwise, leaving a gap at the upper right where
        // the arrowhead sits.
        painter->drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(16, 2.5);
        head.lineTo(16.5, 6.8);
        head.lineTo(12.2, 7.5);
        painter->drawPath(head);
        break;
    }
    default:
        break;
    }
}

} // namespace halcyra
