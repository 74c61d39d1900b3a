/*
 * Draws the app's symbols as vector paths in a 24 × 24 grid scaled to the requested side, and
 * offers them to QML as an item with name, colour and mirrored properties. draw() accepts only
 * names listed in names(). It draws its own symbols and hands any other name first to the player
 * symbols, then to the account icons, then to the station-list symbols in this file. paint()
 * centres the largest square that fits and mirrors it when asked, and each setter repaints and
 * signals only on a real change.
 */
#include "neu_icon.h"

#include "neu_account_icons.h"
#include "neu_pen.h"
#include "neu_player_symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace halcyra {

namespace {
// Symbols are drawn in a 24 × 24 box and scaled.
constexpr qreal grid = 24;

void drawReplay(QPainter &p, const QColor &color)
{
    // An open circle turning back to the left, with its arrow head at the top.
    p.setPen(neuLinePen(color));
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    // The arc starts at 100°, just left of the top, and sweeps 320° clockwise, which leaves a gap
    // near the top where the filled head sits pointing left.
    arc.arcMoveTo(QRectF(3.5, 4.5, 17, 17), 100);
    arc.arcTo(QRectF(3.5, 4.5, 17, 17), 100, -320);
    p.drawPath(arc);
    QPainterPath head;
    head.moveTo(12.8, 1.0);
    head.lineTo(8.6, 4.6);
    head.lineTo(12.8, 8.2);
    head.closeSubpath();
    // The head is filled with no pen, so its corners stay sharp.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
}
// The symbols of the station lists and the home screen's bar (stop and close are the player's).
void drawListSymbol(QPainter &p, const QString &name, const QColor &color)
{
    // Names not matched below draw nothing and report nothing; draw() has already turned away
    // names outside names().
    p.setPen(neuLinePen(color));
    p.setBrush(Qt::NoBrush);
    if (name == u"search") {
        p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        p.drawLine(QPointF(15.5, 15.5), QPointF(20.5, 20.5));
    } else if (name == u"menu") {
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 17.5), QPointF(20, 17.5));
    } else if (name == u"add") {
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
    } else if (name == u"person") {
        p.drawEllipse(QPointF(12, 8), 3.8, 3.8);
        QPainterPath shoulders;
        shoulders.moveTo(4.5, 20.5);
        shoulders.cubicTo(5, 15, 8.5, 13.8, 12, 13.8);
        shoulders.cubicTo(15.5, 13.8, 19, 15, 19.5, 20.5);
        p.drawPath(shoulders);
    } else if (name == u"filter") {
        QPainterPath funnel;
        funnel.moveTo(3.5, 5);
        funnel.lineTo(20.5, 5);
        funnel.lineTo(14, 12.5);
        funnel.lineTo(14, 19);
        funnel.lineTo(10, 20.5);
        funnel.lineTo(10, 12.5);
        funnel.closeSubpath();
        p.drawPath(funnel);
    }
}
} // namespace

NeuIcon::NeuIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(24, 24);
}

void NeuIcon::setName(const QString &name)
{
    // Returning early on an equal value skips a needless repaint and change signal.
    if (name == m_name)
        return;
    m_name = name;
    update();
    Q_EMIT nameChanged();
}

void NeuIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

void NeuIcon::setMirrored(bool mirrored)
{
    if (mirrored == m_mirrored)
        return;
    m_mirrored = mirrored;
    update();
    Q_EMIT mirroredChanged();
}

QStringList NeuIcon::names()
{
    // The list is built again on each call and is what draw() checks a name against, so a new
    // symbol needs an entry here as well as a branch.
    return QStringList{QStringLiteral("play"), QStringLiteral("pause"), QStringLiteral("replay"), QStringLiteral("forward"),
            QStringLiteral("speed"), QStringLiteral("radio"), QStringLiteral("feedback"), QStringLiteral("check"),
            QStringLiteral("back"), QStringLiteral("search"), QStringLiteral("menu"), QStringLiteral("add"),
            QStringLiteral("person"), QStringLiteral("filter")}
        + playerSymbolNames() + accountIconNames();
}

bool NeuIcon::draw(QPainter &p, const QString &name, qreal side, const QColor &color)
{
    if (!names().contains(name) || side <= 0)
        return false;
    // save() and restore() bracket all drawing, because the helpers change pen, brush and
    // transform and forward and skipPrevious mirror the grid, and none of them undo it.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling by side / 24 lets every path use grid units; a side of 48 doubles each coordinate.
    p.scale(side / grid, side / grid);
    if (name == u"play") {
        QPainterPath path;
        path.moveTo(7, 4.5);
        path.lineTo(19.5, 12);
        path.lineTo(7, 19.5);
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path);
    } else if (name == u"pause") {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(6, 4.5, 4.2, 15), 1, 1);
        p.drawRoundedRect(QRectF(13.8, 4.5, 4.2, 15), 1, 1);
    } else if (name == u"replay") {
        drawReplay(p, color);
    } else if (name == u"forward") {
        // Moving the origin to x 24 and flipping x maps grid x to 24 − x, so the replay arrow is
        // drawn mirrored inside the same box.
        p.translate(grid, 0);
        p.scale(-1, 1);
        drawReplay(p, color);
    } else if (name == u"speed") {
        p.setPen(neuLinePen(color));
        p.setBrush(Qt::NoBrush);
        QPainterPath dial;
        dial.arcMoveTo(QRectF(2.5, 4, 19, 19), 200);
        dial.arcTo(QRectF(2.5, 4, 19, 19), 200, -220);
        p.drawPath(dial);
        p.drawLine(QPointF(12, 13.5), QPointF(16.5, 8.5));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 13.5), 2.2, 2.2);
    } else if (name == u"radio") {
        p.setPen(neuLinePen(color));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 8, 18, 13), 2, 2);
        p.drawLine(QPointF(6, 8), QPointF(17, 3));
        p.drawEllipse(QPointF(15.5, 14.5), 3, 3);
        p.drawLine(QPointF(6.5, 12.5), QPointF(10, 12.5));
        p.drawLine(QPointF(6.5, 16.5), QPointF(10, 16.5));
    } else if (name == u"feedback") {
        p.setPen(neuLinePen(color));
        p.setBrush(Qt::NoBrush);
        QPainterPath bubble;
        bubble.moveTo(4, 3.5);
        bubble.lineTo(20, 3.5);
        bubble.lineTo(20, 16);
        bubble.lineTo(9, 16);
        bubble.lineTo(4, 20.5);
        bubble.closeSubpath();
        p.drawPath(bubble);
        p.drawLine(QPointF(12, 7), QPointF(12, 10.5));
        p.drawPoint(QPointF(12, 13));
    } else if (name == u"check") {
        p.setPen(neuLinePen(color));
        p.drawPolyline(QList<QPointF>{{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}});
    } else if (name == u"back") {
        p.setPen(neuLinePen(color));
        p.drawLine(QPointF(20, 12), QPointF(4.5, 12));
        p.drawPolyline(QList<QPointF>{{11, 5}, {4, 12}, {11, 19}});
    } else {
        // drawAccountIcon() sets the pen before it turns a name away, which is why
        // drawListSymbol() sets its own pen again.
        if (!drawPlayerSymbol(p, name, color) && !drawAccountIcon(p, name, neuLinePen(color), color))
            drawListSymbol(p, name, color);
    }
    p.restore();
    return true;
}

void NeuIcon::paint(QPainter *painter)
{
    // A 40 × 24 item draws in a square of side 24 shifted 8 to the right.
    const qreal side = std::min(width(), height());
    painter->translate((width() - side) / 2, (height() - side) / 2);
    if (m_mirrored) {
        // The flip turns about the square's own left edge after the centring shift, so the
        // mirrored symbol stays in the same place.
        painter->translate(side, 0);
        painter->scale(-1, 1);
    }
    draw(*painter, m_name, side, m_color);
}

} // namespace halcyra
