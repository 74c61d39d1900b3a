#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// Three quarters of a ring starting at `angle` degrees: the busy indicator's picture. It is
// turned by animating `angle` and redrawn, so the thin ring stays crisp at every angle
// (a turned texture shows broken edges).
class SpinnerArc : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY appearanceChanged)
    Q_PROPERTY(qreal lineWidth MEMBER m_lineWidth NOTIFY appearanceChanged)
    Q_PROPERTY(qreal angle MEMBER m_angle NOTIFY appearanceChanged)
public:
    explicit SpinnerArc(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    QColor m_color = Qt::black;
    qreal m_lineWidth = 3;
    qreal m_angle = 0;
};

} // namespace halcyra
