/*
 * Paints the selected tab as a filled shape with rounded top corners, with an open outline stroked
 * over it. The two shapes are static functions of size, radius and width, so they can be built
 * without an item; paint() only combines them with the current colours.
 */
#include "connected_tab_indicator.h"

#include <QPainter>

#include <algorithm>

namespace halcyra {

ConnectedTabIndicator::ConnectedTabIndicator(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The four properties are plain MEMBER properties, so this connection is what makes any change
    // to them repaint.
    connect(this, &ConnectedTabIndicator::appearanceChanged, this, [this] { update(); });
}

QPainterPath ConnectedTabIndicator::fillPath(QSizeF size, qreal radius)
{
    // The radius is clamped to half the width and to the whole height, so the two arcs never
    // overlap or pass the bottom; a 20 × 30 box with radius 12 gets radius 10.
    const qreal r = std::clamp(radius, 0.0, std::min(size.width() / 2, size.height()));
    QPainterPath path;
    path.moveTo(0, size.height());
    path.lineTo(0, r);
    path.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
    path.lineTo(size.width() - r, 0);
    path.arcTo(QRectF(size.width() - 2 * r, 0, 2 * r, 2 * r), 90, -90);
    path.lineTo(size.width(), size.height());
    path.closeSubpath();
    return path;
}

QPainterPath ConnectedTabIndicator::outlinePath(QSizeF size, qreal radius, qreal outlineWidth)
{
    // The stroke runs on the centre line, half a width inside the box, and stays open at the bottom.
    const qreal half = outlineWidth / 2;
    const QSizeF inner(size.width() - outlineWidth, size.height() - half);
    // The inset is a full width sideways but only half a width in height, since the bottom stays
    // open. The radius shrinks by half a width so the stroke's outer edge follows the fill's
    // curve: for 100 × 30, radius 12 and width 2.5 the inner size is 97.5 × 28.75 and the radius
    // is 10.75.
    const qreal r = std::clamp(radius - half, 0.0, std::min(inner.width() / 2, inner.height()));
    QPainterPath path;
    path.moveTo(half, size.height());
    path.lineTo(half, half + r);
    path.arcTo(QRectF(half, half, 2 * r, 2 * r), 180, -90);
    path.lineTo(half + inner.width() - r, half);
    path.arcTo(QRectF(half + inner.width() - 2 * r, half, 2 * r, 2 * r), 90, -90);
    path.lineTo(half + inner.width(), size.height());
    return path;
}

void ConnectedTabIndicator::paint(QPainter *painter)
{
    const QSizeF box = size();
    if (box.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The fill is drawn first so the outline lies over its edge.
    painter->fillPath(fillPath(box, m_radius), m_fill);
    QPen pen(m_outline, m_outlineWidth);
    // Flat caps end both open ends exactly at the bottom edge, and mitre joins keep the corners
    // square when the radius clamps to 0.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->strokePath(outlinePath(box, m_radius, m_outlineWidth), pen);
}

} // namespace halcyra
