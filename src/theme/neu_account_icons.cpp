/*
 * Draws the account symbols into the 24 × 24 grid with the pen the caller supplies, one branch per
 * name in accountIconNames(). drawAccountIcon() sets the pen and clears the brush before it checks
 * the name, so it changes the painter's state even when it returns false. The crescent is the only
 * shape that switches to a solid fill in the given colour.
 */
#include "neu_account_icons.h"

#include <QPainterPath>

#include <cmath>

namespace halcyra {

namespace {

// Both variants share the frame from (13, 4) round to (13, 20). Outwards, the shaft starts inside
// the frame at x 10 and the head points right at x 20.5; inwards, the shaft starts outside at x 21
// and the head points left at x 10.
void drawDoorArrow(QPainter &p, bool outwards)
{
    // A door frame open on the right, and an arrow through it.
    p.drawPolyline(QList<QPointF>{{13, 4}, {5, 4}, {5, 20}, {13, 20}});
    if (outwards) {
        p.drawLine(QPointF(10, 12), QPointF(20.5, 12));
        p.drawPolyline(QList<QPointF>{{16.5, 8}, {20.5, 12}, {16.5, 16}});
    } else {
        p.drawLine(QPointF(21, 12), QPointF(10, 12));
        p.drawPolyline(QList<QPointF>{{14, 8}, {10, 12}, {14, 16}});
    }
}

} // namespace

QStringList accountIconNames()
{
    // Each name here has a matching branch in drawAccountIcon().
    return {QStringLiteral("podcast"), QStringLiteral("settings"), QStringLiteral("info"), QStringLiteral("login"),
            QStringLiteral("logout"), QStringLiteral("lock"), QStringLiteral("system"), QStringLiteral("light"),
            QStringLiteral("dark"), QStringLiteral("history")};
}

bool drawAccountIcon(QPainter &p, const QString &name, const QPen &line, const QColor &color)
{
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    if (name == u"podcast") {
        // A microphone head on its stand.
        p.drawRoundedRect(QRectF(8.5, 2.5, 7, 11), 3.5, 3.5);
        QPainterPath cradle;
        // The cradle starts at 180° and sweeps 180° counter-clockwise through the bottom, so it is
        // the lower half of the box; its lowest point is at y 17, where the stand's line starts.
        cradle.arcMoveTo(QRectF(5, 4, 14, 13), 180);
        cradle.arcTo(QRectF(5, 4, 14, 13), 180, 180);
        p.drawPath(cradle);
        p.drawLine(QPointF(12, 17), QPointF(12, 21));
        p.drawLine(QPointF(8.5, 21), QPointF(15.5, 21));
    } else if (name == u"settings") {
        // A cog: a ring with eight teeth.
        p.drawEllipse(QPointF(12, 12), 3, 3);
        p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
        // Eight teeth at 45° steps run outward from the ring at radius 6.5 to radius 9.5.
        for (int i = 0; i < 8; ++i) {
            const double angle = i * M_PI / 4;
            p.drawLine(QPointF(12 + 6.5 * std::cos(angle), 12 + 6.5 * std::sin(angle)),
                       QPointF(12 + 9.5 * std::cos(angle), 12 + 9.5 * std::sin(angle)));
        }
    } else if (name == u"info") {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        // A point has no size of its own; the size of the dot comes from the pen's width and cap.
        p.drawPoint(QPointF(12, 7.5));
    } else if (name == u"login") {
        drawDoorArrow(p, false);
    } else if (name == u"logout") {
        drawDoorArrow(p, true);
    } else if (name == u"lock") {
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
        QPainterPath shackle;
        shackle.moveTo(8, 10.5);
        shackle.lineTo(8, 7.5);
        // From the box's left point (8, 7.5) the arc sweeps clockwise over the top to (16, 7.5),
        // so both of the shackle's legs meet it.
        shackle.arcTo(QRectF(8, 3, 8, 9), 180, -180);
        shackle.lineTo(16, 10.5);
        p.drawPath(shackle);
    } else if (name == u"system") {
        // A screen on a foot.
        p.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
        p.drawLine(QPointF(12, 16), QPointF(12, 20));
        p.drawLine(QPointF(8, 20), QPointF(16, 20));
    } else if (name == u"light") {
        p.drawEllipse(QPointF(12, 12), 4, 4);
        // The rays start at radius 7, which leaves a gap of 3 outside the sun of radius 4.
        for (int i = 0; i < 8; ++i) {
            const double angle = i * M_PI / 4;
            p.drawLine(QPointF(12 + 7 * std::cos(angle), 12 + 7 * std::sin(angle)),
                       QPointF(12 + 9.5 * std::cos(angle), 12 + 9.5 * std::sin(angle)));
        }
    } else if (name == u"history") {
        // A clock face drawn by an arrow that turns back, and its hands.
        QPainterPath turn;
        turn.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 160);
        turn.arcTo(QRectF(3.5, 3.5, 17, 17), 160, -300);
        p.drawPath(turn);
        // The arrow head is placed at the arc's starting point, read from the built path rather
        // than worked out again from the angle.
        const QPointF start = turn.pointAtPercent(0);
        p.drawPolyline(QList<QPointF>{start + QPointF(-3, -1.5), start, start + QPointF(1.5, -3)});
        p.drawPolyline(QList<QPointF>{{12, 7.5}, {12, 12}, {15, 14}});
    } else if (name == u"dark") {
        // A crescent: a disc with a smaller one cut away.
        QPainterPath moon;
        moon.addEllipse(QPointF(12, 12), 8.5, 8.5);
        QPainterPath bite;
        bite.addEllipse(QPointF(17, 8), 7, 7);
        // The pen is cleared so that only the fill shows; with the line pen still set, the cut
        // edge would be outlined too.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(moon.subtracted(bite));
    } else {
        return false;
    }
    return true;
}

} // namespace halcyra
