#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// The picture of the episode download button for each of its states (an arrow to download,
// a ring with the progress and a stop square, a tick, a circular arrow to retry), drawn on a
// 24-unit grid so it stays crisp at any size.
class DownloadGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // An EpisodeDownloadControl::State.
    Q_PROPERTY(int kind MEMBER m_state NOTIFY appearanceChanged)
    // 0 to 1, or -1 when the size is not known (the ring stays empty).
    Q_PROPERTY(qreal progress MEMBER m_progress NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY appearanceChanged)
    Q_PROPERTY(QColor accent MEMBER m_accent NOTIFY appearanceChanged)
public:
    explicit DownloadGlyph(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    int m_state = 0;
    qreal m_progress = -1;
    QColor m_color = Qt::black;
    QColor m_accent = Qt::darkGreen;
};

} // namespace halcyra
