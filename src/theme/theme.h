/*
 * Theme reads the theme mode entry from the registry and follows it through followMode() when the
 * registry rebuilds it. Each mode or desktop palette change goes to update(), which flips dark at
 * once and starts a periodic ticker. tick() then blends m_current from m_from toward the target
 * scheme until changeDuration has passed, emitting colorsChanged on every step. QML reads the
 * moving colours, and the overlays derived from them, through those notifying properties, while
 * the accent, metrics and font come from neu as constants.
 */
#pragma once

#include "core/scheduler.h"
#include "neu_colors.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace halcyra {

class Registry;
class ThemeModeNotifier;

// The look of the app for QML. The theme mode (and, for "system", the desktop's colour
// scheme) picks light or dark; the three changing colours then blend over 200 ms, so every
// surface that binds to them animates together.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    Q_PROPERTY(QColor ink READ ink NOTIFY colorsChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY colorsChanged)
    Q_PROPERTY(QColor muted READ muted NOTIFY colorsChanged)
    Q_PROPERTY(QColor hoverOverlay READ hoverOverlay NOTIFY colorsChanged)
    Q_PROPERTY(QColor pressOverlay READ pressOverlay NOTIFY colorsChanged)
    Q_PROPERTY(QColor accentOverlay READ accentOverlay CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor positive READ positive CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(qreal outlineWidth READ outlineWidth CONSTANT)
    Q_PROPERTY(int radius READ radius CONSTANT)
    Q_PROPERTY(int shadowOffset READ shadowOffset CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(int changeAnimationMs READ changeAnimationMs CONSTANT)
    // Older names, kept for screens written before the Neu look.
    Q_PROPERTY(QColor background READ surface NOTIFY colorsChanged)
    Q_PROPERTY(QColor text READ ink NOTIFY colorsChanged)
    Q_PROPERTY(QColor mutedText READ mutedText NOTIFY colorsChanged)
public:
    // tick() divides the elapsed time by this value, so 100 ms into a change gives t = 0.5.
    static constexpr std::chrono::milliseconds changeDuration{200};

    explicit Theme(Registry &registry, QObject *parent = nullptr);
    ~Theme() override;
    // Builds the singleton on the app's registry and gives ownership to the JavaScript engine.
    static Theme *create(QQmlEngine *, QJSEngine *);

    // Flips as soon as the mode changes; the colours catch up over changeDuration.
    bool isDark() const { return m_dark; }
    const NeuColors &colors() const { return m_current; }
    QColor ink() const { return m_current.ink; }
    QColor surface() const { return m_current.surface; }
    QColor muted() const { return m_current.muted; }
    // A mix of ink and surface at 0.35, so it moves with the blend as well.
    QColor mutedText() const { return lerpColor(m_current.ink, m_current.surface, 0.35); }
    QColor hoverOverlay() const;
    QColor pressOverlay() const;
    // The accent at alpha 40 of 255; constant because the accent is the same in both schemes.
    QColor accentOverlay() const { QColor c = neu::accent(); c.setAlpha(40); return c; }
    QColor accent() const { return neu::accent(); }
    QColor error() const { return neu::error(); }
    QColor positive() const { return neu::positive(); }
    QColor onAccent() const { return neu::onAccent(); }
    qreal outlineWidth() const { return neu::outlineWidth; }
    int radius() const { return neu::cornerRadius; }
    int shadowOffset() const { return neu::shadowOffset; }
    QString fontFamily() const { return QStringLiteral("Inter"); }
    int changeAnimationMs() const { return int(changeDuration.count()); }
    // True from a light/dark change until the blend reaches its target.
    bool isAnimating() const { return m_ticker.isActive(); }

Q_SIGNALS:
    void darkChanged();
    void colorsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followMode();
    void update();
    void tick();
    // Judged from the palette's window colour: lightness below 128 counts as dark.
    bool systemIsDark() const;

    QPointer<Registry> m_registry;
    // Replaced by followMode() when the entry is rebuilt; m_modeConnection links its stateChanged
    // to update().
    std::shared_ptr<ThemeModeNotifier> m_mode;
    QMetaObject::Connection m_modeConnection;
    bool m_dark = false;
    // What QML sees, moving step by step during a blend.
    NeuColors m_current;
    // The colours on screen when the latest change began, so a reversal in mid-blend starts from
    // there.
    NeuColors m_from;
    // Scheduler time at which the current blend began.
    std::chrono::milliseconds m_changeStarted{0};
    // Runs tick() about every 16 ms; cancelled once t reaches 1.
    TimerHandle m_ticker;
};

} // namespace halcyra
