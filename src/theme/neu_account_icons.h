#pragma once

#include <QColor>
#include <QPainter>
#include <QStringList>

namespace halcyra {

// The account's symbols (drawer, settings, session banner), in the same 24 × 24 box and line
// as the other Neu symbols.
QStringList accountIconNames();
// The painter is already scaled to the 24 × 24 box; false for a name that is not one of these.
bool drawAccountIcon(QPainter &p, const QString &name, const QPen &line, const QColor &color);

} // namespace halcyra
