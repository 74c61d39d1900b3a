#pragma once

#include <QColor>
#include <QStringList>

class QPainter;

namespace halcyra {

// The player's symbols (transport, volume, outputs, star), drawn in NeuIcon's 24 × 24 grid.
QStringList playerSymbolNames();
// Draws into the 24 × 24 grid already set up on the painter; false for another name.
bool drawPlayerSymbol(QPainter &painter, const QString &name, const QColor &color);

} // namespace halcyra
