/*
 * Paints the spinner's ring; any property change emits appearanceChanged, which schedules a
 * repaint.
 */
#include "spinner_arc.h"

#include <QPainter>

namespace halcyra {

SpinnerArc::SpinnerArc(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &SpinnerArc::appearanceChanged, this, [this] { update(); });
}

void SpinnerArc::paint(QPainter *painter)
{
    const qreal side = std::min(width(), height()) - m_lineWidth;
    if (side <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    const QRectF ring((width() - side) / 2, (height() - side) / 2, side, side);
    // Qt counts sixteenths of a degree anticlockwise from three o'clock, so angle 0 starts at
    // twelve and sweeps 270° clockwise.
    painter->drawArc(ring, int((90 - m_angle) * 16), -270 * 16);
}

} // namespace halcyra
