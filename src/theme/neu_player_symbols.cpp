/*
 * Draws the player's symbols in the 24 × 24 grid, with one branch per name in playerSymbolNames().
 * Small helpers switch the painter between a filled style with no pen and a stroked style with the
 * standard line pen. Shapes used by several symbols (cone, sound wave, speaker, star, skip) are
 * built once and reused. drawPlayerSymbol() leaves the pen, the brush and, for skipPrevious, the
 * transform changed; NeuIcon::draw() wraps the call in save() and restore().
 */
#include "neu_player_symbols.h"

#include "neu_pen.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace halcyra {

namespace {
void fill(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
}

void stroke(QPainter &p, const QColor &color)
{
    p.setPen(neuLinePen(color));
    p.setBrush(Qt::NoBrush);
}

// A small loudspeaker cone at the left, as the volume symbols share it.
void drawCone(QPainter &p, const QColor &color)
{
    QPainterPath cone;
    cone.moveTo(3, 9);
    cone.lineTo(7, 9);
    cone.lineTo(12, 4.5);
    cone.lineTo(12, 19.5);
    cone.lineTo(7, 15);
    cone.lineTo(3, 15);
    cone.closeSubpath();
    // The cone is filled and also stroked with a thinner 1.6 pen, whose round joins soften its
    // corners while thickening the small shape less than the 2.4 line would.
    p.setPen(neuLinePen(color, 1.6));
    p.setBrush(color);
    p.drawPath(cone);
}

void drawWave(QPainter &p, const QColor &color, qreal radius)
{
    stroke(p, color);
    const QRectF box(12 - radius, 12 - radius, 2 * radius, 2 * radius);
    // drawArc takes angles in sixteenths of a degree, so this arc runs from −50° to +50°, centred
    // on the right of a circle around (12, 12), the cone's tip. Radius 4.5 reaches x 16.5 and
    // radius 8.5 reaches x 20.5.
    p.drawArc(box, -50 * 16, 100 * 16);
}

// A box speaker: a rounded cabinet with a woofer and a tweeter; filled, the drivers are
// holes in a solid cabinet.
void drawSpeaker(QPainter &p, const QColor &color, bool filled)
{
    if (filled) {
        QPainterPath cabinet;
        // With odd-even filling, the two circles inside the cabinet become holes; the small disc
        // drawn afterwards puts a solid centre back inside the woofer hole.
        cabinet.setFillRule(Qt::OddEvenFill);
        cabinet.addRoundedRect(QRectF(4.5, 1.5, 15, 21), 3, 3);
        cabinet.addEllipse(QPointF(12, 14.5), 3.8, 3.8);
        cabinet.addEllipse(QPointF(12, 7), 1.6, 1.6);
        fill(p, color);
        p.drawPath(cabinet);
        p.drawEllipse(QPointF(12, 14.5), 1.3, 1.3);
        return;
    }
    stroke(p, color);
    // The outline cabinet sits 1 unit inside the filled one on each side, so with the 2.4 pen its
    // outer edge lands at x 4.3, close to the filled edge at 4.5.
    p.drawRoundedRect(QRectF(5.5, 2.5, 13, 19), 2.5, 2.5);
    p.setPen(neuLinePen(color, 2));
    p.drawEllipse(QPointF(12, 14.5), 3.3, 3.3);
    fill(p, color);
    p.drawEllipse(QPointF(12, 7), 1.4, 1.4);
}

QPainterPath starPath()
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Ten points alternate between outer radius 9.5 and inner radius 4.1, 36° apart, starting
        // straight up. With the centre at y 12.6, the top tip is at y 3.1 and the two lower tips
        // are at about y 20.3.
        const qreal radius = i % 2 == 0 ? 9.5 : 4.1;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(12 + radius * std::cos(angle), 12.6 + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

void drawSkip(QPainter &p, const QColor &color)
{
    // Towards the right: a triangle against a bar.
    QPainterPath path;
    path.moveTo(5.5, 5);
    path.lineTo(15.5, 12);
    path.lineTo(5.5, 19);
    path.closeSubpath();
    fill(p, color);
    p.drawPath(path);
    // The bar starts at x 16, just right of the triangle's tip at x 15.5.
    p.drawRoundedRect(QRectF(16, 5, 3, 14), 1, 1);
}
} // namespace

QStringList playerSymbolNames()
{
    // Each name here has a branch in drawPlayerSymbol(), and NeuIcon::names() appends this list to
    // its own.
    return {QStringLiteral("stop"),          QStringLiteral("volumeMuted"),  QStringLiteral("volumeLow"),
            QStringLiteral("volumeHigh"),    QStringLiteral("speaker"),      QStringLiteral("speakerFilled"),
            QStringLiteral("phone"),         QStringLiteral("star"),         QStringLiteral("starFilled"),
            QStringLiteral("close"),         QStringLiteral("skipPrevious"), QStringLiteral("skipNext"),
            QStringLiteral("musicNote"),     QStringLiteral("refresh"),      QStringLiteral("computer"),
            QStringLiteral("renderer"),      QStringLiteral("devices")};
}

bool drawPlayerSymbol(QPainter &p, const QString &name, const QColor &color)
{
    if (name == u"stop") {
        fill(p, color);
        p.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
    } else if (name == u"volumeMuted") {
        drawCone(p, color);
        // stroke() follows drawCone() because the cone leaves a thin pen and a solid brush set.
        stroke(p, color);
        p.drawLine(QPointF(15.5, 9), QPointF(21, 15));
        p.drawLine(QPointF(21, 9), QPointF(15.5, 15));
    } else if (name == u"volumeLow") {
        drawCone(p, color);
        drawWave(p, color, 4.5);
    } else if (name == u"volumeHigh") {
        drawCone(p, color);
        drawWave(p, color, 4.5);
        drawWave(p, color, 8.5);
    } else if (name == u"speaker" || name == u"speakerFilled") {
        drawSpeaker(p, color, name == u"speakerFilled");
    } else if (name == u"renderer") {
        // A screen on a stand: TVs, receivers and other renderers.
        stroke(p, color);
        p.drawRoundedRect(QRectF(2.5, 4.5, 19, 12.5), 2, 2);
        p.drawLine(QPointF(12, 17), QPointF(12, 20.5));
        p.drawLine(QPointF(7.5, 20.5), QPointF(16.5, 20.5));
    } else if (name == u"devices") {
        // A screen with a phone beside it: the listener's other devices.
        stroke(p, color);
        p.drawRoundedRect(QRectF(2, 5, 12.5, 9.5), 1.5, 1.5);
        // The stand sits at x 8.25, the middle of the screen that spans x 2 to 14.5; the phone's
        // button at x 19.25 is likewise the middle of its body from 16.5 to 22.
        p.drawLine(QPointF(8.25, 14.5), QPointF(8.25, 18));
        p.drawLine(QPointF(5, 18.5), QPointF(11.5, 18.5));
        p.drawRoundedRect(QRectF(16.5, 7.5, 5.5, 12), 1.5, 1.5);
        fill(p, color);
        p.drawEllipse(QPointF(19.25, 17.2), 0.8, 0.8);
    } else if (name == u"phone") {
        stroke(p, color);
        p.drawRoundedRect(QRectF(6.5, 2.5, 11, 19), 2.5, 2.5);
        fill(p, color);
        p.drawEllipse(QPointF(12, 18), 1.2, 1.2);
    } else if (name == u"computer") {
        // A laptop: the screen, and the keyboard's edge a little wider below it.
        stroke(p, color);
        p.drawRoundedRect(QRectF(5, 5, 14, 10.5), 1.5, 1.5);
        p.drawLine(QPointF(2.5, 18.5), QPointF(21.5, 18.5));
        fill(p, color);
        p.drawRect(QRectF(10, 17.5, 4, 1));
    } else if (name == u"star" || name == u"starFilled") {
        // Both stars use the same 2-unit pen and differ only in the brush, so the outline star and
        // the filled star have the same size.
        p.setPen(neuLinePen(color, 2));
        p.setBrush(name == u"starFilled" ? QBrush(color) : QBrush(Qt::NoBrush));
        p.drawPath(starPath());
    } else if (name == u"close") {
        stroke(p, color);
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (name == u"skipNext") {
        drawSkip(p, color);
    } else if (name == u"skipPrevious") {
        // Mirroring about x 12 turns the right-pointing skip into the left-pointing one; the
        // transform stays in place until the caller's restore() undoes it.
        p.translate(24, 0);
        p.scale(-1, 1);
        drawSkip(p, color);
    } else if (name == u"musicNote") {
        fill(p, color);
        p.drawEllipse(QPointF(8.5, 17.5), 3.5, 3);
        p.drawEllipse(QPointF(17.5, 15.5), 3.5, 3);
        stroke(p, color);
        p.drawLine(QPointF(11.6, 17), QPointF(11.6, 5));
        p.drawLine(QPointF(20.6, 15), QPointF(20.6, 3));
        // The beam gets a 3-unit pen so that it reads heavier than the stems.
        p.setPen(neuLinePen(color, 3));
        p.drawLine(QPointF(11.6, 5.5), QPointF(20.6, 3.5));
    } else if (name == u"refresh") {
        stroke(p, color);
        QPainterPath arc;
        arc.arcMoveTo(QRectF(4, 4, 16, 16), 60);
        // The arc starts at 60° and turns 280° counter-clockwise to 340°, which leaves an 80° gap
        // at the upper right where the filled head sits.
        arc.arcTo(QRectF(4, 4, 16, 16), 60, 280);
        p.drawPath(arc);
        QPainterPath head;
        head.moveTo(20.5, 2.5);
        head.lineTo(20.5, 9);
        head.lineTo(14, 9);
        head.closeSubpath();
        fill(p, color);
        p.drawPath(head);
    } else {
        // Returning false lets NeuIcon::draw() try the account icons and then the list symbols.
        return false;
    }
    return true;
}

} // namespace halcyra
