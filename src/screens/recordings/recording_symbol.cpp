/*
 * Draws one of four line symbols, chosen by name, with QPainter inside a Qt Quick item. Setting
 * the name or the color repaints the item and emits changed. paint maps a fixed 24 by 24 design
 * grid onto the largest centred square of the item, so every coordinate below is in grid units.
 */
#include "recording_symbol.h"

#include <QPainter>
#include <QPainterPath>

namespace halcyra {

RecordingSymbol::RecordingSymbol(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The implicit size equals the grid, so with no explicit size one grid unit is one pixel.
    setImplicitSize(24, 24);
}

void RecordingSymbol::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    update();
    Q_EMIT changed();
}

void RecordingSymbol::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT changed();
}

void RecordingSymbol::paint(QPainter *painter)
{
    // For a 48 by 32 item, side is 32: the drawing is shifted 8 to the right and scaled by 32/24,
    // so the 2-unit pen draws about 2.7 pixels wide. A zero or negative size paints nothing.
    const qreal side = qMin(width(), height());
    if (side <= 0)
        return;
    QPainter &p = *painter;
    // save and restore keep this translation, scale, pen and brush from reaching whatever paints
    // next with the same painter.
    p.save();
    p.translate((width() - side) / 2, (height() - side) / 2);
    p.scale(side / 24, side / 24);
    QPen pen(m_color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (m_name == u"more") {
        // The dots are filled discs, so the outline pen is turned off for them.
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        for (const qreal y : {5.0, 12.0, 19.0})
            p.drawEllipse(QPointF(12, y), 2, 2);
    } else if (m_name == u"bin") {
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawLine(QPointF(9.5, 6.5), QPointF(10, 3.5));
        p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
        p.drawLine(QPointF(14, 3.5), QPointF(14.5, 6.5));
        QPainterPath body;
        body.moveTo(6, 6.5);
        body.lineTo(7.2, 20.5);
        body.lineTo(16.8, 20.5);
        body.lineTo(18, 6.5);
        p.drawPath(body);
        p.drawLine(QPointF(10, 10), QPointF(10.3, 17));
        p.drawLine(QPointF(14, 10), QPointF(13.7, 17));
    } else if (m_name == u"scissors") {
        p.drawEllipse(QPointF(6.5, 17.5), 3, 3);
        p.drawEllipse(QPointF(17.5, 17.5), 3, 3);
        p.drawLine(QPointF(8.6, 15.3), QPointF(18, 3.5));
        p.drawLine(QPointF(15.4, 15.3), QPointF(6, 3.5));
    } else if (m_name == u"tune") {
        for (const qreal y : {6.0, 12.0, 18.0})
            p.drawLine(QPointF(3, y), QPointF(21, y));
        // The brush is set only after the lines are drawn, so only the three knobs are filled.
        p.setBrush(m_color);
        p.drawEllipse(QPointF(15, 6), 2.2, 2.2);
        p.drawEllipse(QPointF(8, 12), 2.2, 2.2);
        p.drawEllipse(QPointF(13, 18), 2.2, 2.2);
    }
    p.restore();
}

} // namespace halcyra
