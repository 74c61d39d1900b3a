#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace halcyra {

class ThemeModeNotifier;

// The colours of the current appearance, for QML. Follows the theme mode and, for
// "system", the desktop's colour scheme.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor mutedText READ mutedText NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(int changeAnimationMs READ changeAnimationMs CONSTANT)
public:
    explicit Theme(std::shared_ptr<ThemeModeNotifier> mode, QObject *parent = nullptr);
    static Theme *create(QQmlEngine *, QJSEngine *);

    bool isDark() const;
    QColor background() const;
    QColor surface() const;
    QColor text() const;
    QColor mutedText() const;
    QColor accent() const;
    int changeAnimationMs() const { return 200; }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool systemIsDark() const;
    std::shared_ptr<ThemeModeNotifier> m_mode;
};

} // namespace halcyra
