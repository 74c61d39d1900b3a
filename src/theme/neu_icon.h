#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// The app's symbols, drawn as paths so they need no icon font or image plug-in and follow
// the theme's colours. Names: play, pause, replay, forward, speed, radio, feedback, check,
// back, search, menu, add, person, filter, the player's symbols (neu_player_symbols.h) and the
// account's (neu_account_icons.h).
// An unknown name draws nothing.
class NeuIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)
public:
    explicit NeuIcon(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool mirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored);

    static QStringList names();
    // Draws a symbol into a square of the given side; false for an unknown name.
    static bool draw(QPainter &painter, const QString &name, qreal side, const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void nameChanged();
    void colorChanged();
    void mirroredChanged();

private:
    QString m_name;
    QColor m_color = Qt::black;
    bool m_mirrored = false;
};

} // namespace halcyra
