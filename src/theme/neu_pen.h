#pragma once

#include <QPen>

namespace halcyra {

// The round-capped line that every symbol of NeuIcon's 24 × 24 grid is drawn with.
inline QPen neuLinePen(const QColor &color, qreal width = 2.4)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace halcyra
