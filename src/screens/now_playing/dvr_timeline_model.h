#pragma once

#include "dvr_window.h"
#include "widgets/player/playback_sources.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// The live rewind timeline of the now-playing screen: what its bar shows, and where a tap
// on it seeks.
class DvrTimelineModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool visible READ visible NOTIFY viewChanged)
    Q_PROPERTY(bool flat READ flat NOTIFY viewChanged)
    Q_PROPERTY(double reachableStart READ reachableStart NOTIFY viewChanged)
    Q_PROPERTY(double handleAt READ handleAt NOTIFY viewChanged)
    Q_PROPERTY(bool seekEnabled READ seekEnabled NOTIFY viewChanged)
    Q_PROPERTY(double scaleEnd READ scaleEnd CONSTANT)
    // What the bar draws, in PlaybackTimeline's form: a grey bar while the window is too
    // short, else the reachable part in the accent colour with the listener's handle.
    Q_PROPERTY(QVariantList regions READ regions NOTIFY sceneChanged)
    Q_PROPERTY(QVariantList markers READ markers NOTIFY sceneChanged)
    // The theme's colours, given by the view (they change with light and dark).
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY sceneChanged)
    Q_PROPERTY(QColor mutedColor READ mutedColor WRITE setMutedColor NOTIFY sceneChanged)
public:
    explicit DvrTimelineModel(QObject *parent = nullptr);
    void setRegistry(Registry *registry);

    bool visible() const { return m_view.visible; }
    bool flat() const { return m_view.flat; }
    double reachableStart() const { return m_view.reachableStart; }
    double handleAt() const { return m_view.handleAt; }
    bool seekEnabled() const { return m_view.seekEnabled; }
    static double scaleEnd() { return dvrScaleSec; }
    QVariantList regions() const { return regionsFor(m_view, m_accent, m_muted); }
    QVariantList markers() const { return markersFor(m_view, m_accent); }
    QColor accentColor() const { return m_accent; }
    void setAccentColor(const QColor &color);
    QColor mutedColor() const { return m_muted; }
    void setMutedColor(const QColor &color);

    static QVariantList regionsFor(const DvrView &view, const QColor &accent, const QColor &muted);
    static QVariantList markersFor(const DvrView &view, const QColor &accent);

    // A tap or drag at t seconds on the scale.
    Q_INVOKABLE void seekTo(double t);

Q_SIGNALS:
    void viewChanged();
    void sceneChanged();

private:
    void refresh();

    PlaybackSources m_sources;
    std::optional<DvrModel> m_model;
    DvrView m_view;
    QColor m_accent;
    QColor m_muted;
};

} // namespace halcyra
