#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// The selected tab's shape: filled, rounded at the top, square at the bottom, outlined on the
// left, top and right only, so the tab reads as joined to the content below it. The owner
// makes it 2.5 px taller than the tab, so the open bottom covers the strip's line.
class ConnectedTabIndicator : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor fillColor MEMBER m_fill NOTIFY appearanceChanged)
    Q_PROPERTY(QColor outlineColor MEMBER m_outline NOTIFY appearanceChanged)
    Q_PROPERTY(qreal outlineWidth MEMBER m_outlineWidth NOTIFY appearanceChanged)
    Q_PROPERTY(qreal cornerRadius MEMBER m_radius NOTIFY appearanceChanged)
public:
    explicit ConnectedTabIndicator(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    // The fill and the open outline for a box of the given size.
    static QPainterPath fillPath(QSizeF size, qreal radius);
    static QPainterPath outlinePath(QSizeF size, qreal radius, qreal outlineWidth);

Q_SIGNALS:
    void appearanceChanged();

private:
    QColor m_fill = Qt::white;
    QColor m_outline = Qt::black;
    qreal m_outlineWidth = 2.5;
    qreal m_radius = 12;
};

} // namespace halcyra
