#pragma once

#include "timeline_geometry.h"
#include "timeline_model.h"

#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

class TimelineCanvas;

// The one horizontal time bar: a plain track or a waveform, regions, handles, playheads, an
// optional framed window and ruler; taps and horizontal drags become seeks or marker drags.
// It keeps no position: the owner moves the markers in reaction to the signals.
//
// markers: [{ time, style: PlaybackTimeline.Handle | PlaybackTimeline.Playhead, color, draggable }]
// regions: [{ start, end, color }]
class PlaybackTimeline : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double viewStart READ viewStart WRITE setViewStart NOTIFY sceneChanged)
    Q_PROPERTY(double viewEnd READ viewEnd WRITE setViewEnd NOTIFY sceneChanged)
    Q_PROPERTY(QVariantList regions READ regions WRITE setRegions NOTIFY sceneChanged)
    Q_PROPERTY(QVariantList markers READ markers WRITE setMarkers NOTIFY sceneChanged)
    Q_PROPERTY(bool seekEnabled READ seekEnabled WRITE setSeekEnabled NOTIFY sceneChanged)
    Q_PROPERTY(QVariant windowStart READ windowStart WRITE setWindowStart NOTIFY sceneChanged)
    Q_PROPERTY(QVariant windowEnd READ windowEnd WRITE setWindowEnd NOTIFY sceneChanged)
    Q_PROPERTY(QList<qreal> peaks READ peaks WRITE setPeaks NOTIFY sceneChanged)
    Q_PROPERTY(QVariant peaksStart READ peaksStart WRITE setPeaksStart NOTIFY sceneChanged)
    Q_PROPERTY(QVariant peaksEnd READ peaksEnd WRITE setPeaksEnd NOTIFY sceneChanged)
    Q_PROPERTY(bool showRuler READ showRuler WRITE setShowRuler NOTIFY sceneChanged)
    Q_PROPERTY(double trackThickness READ trackThickness WRITE setTrackThickness NOTIFY sceneChanged)
    Q_PROPERTY(double handleSize READ handleSize WRITE setHandleSize NOTIFY sceneChanged)
    Q_PROPERTY(QColor inkColor READ inkColor WRITE setInkColor NOTIFY sceneChanged)
public:
    enum Style { Handle, Playhead };
    Q_ENUM(Style)

    explicit PlaybackTimeline(QQuickItem *parent = nullptr);
    ~PlaybackTimeline() override;

    double viewStart() const { return m_scene.viewStart; }
    void setViewStart(double value);
    double viewEnd() const { return m_scene.viewEnd; }
    void setViewEnd(double value);
    QVariantList regions() const { return m_regions; }
    void setRegions(const QVariantList &regions);
    QVariantList markers() const { return m_markers; }
    void setMarkers(const QVariantList &markers);
    bool seekEnabled() const { return m_seekEnabled; }
    void setSeekEnabled(bool enabled);
    QVariant windowStart() const;
    void setWindowStart(const QVariant &value);
    QVariant windowEnd() const;
    void setWindowEnd(const QVariant &value);
    QList<qreal> peaks() const { return m_scene.peaks; }
    void setPeaks(const QList<qreal> &peaks);
    QVariant peaksStart() const;
    void setPeaksStart(const QVariant &value);
    QVariant peaksEnd() const;
    void setPeaksEnd(const QVariant &value);
    bool showRuler() const { return m_scene.showRuler; }
    void setShowRuler(bool show);
    double trackThickness() const { return m_scene.trackThickness; }
    void setTrackThickness(double value);
    double handleSize() const { return m_scene.handleSize; }
    void setHandleSize(double value);
    QColor inkColor() const { return m_ink; }
    void setInkColor(const QColor &ink);

    const TimelineScene &scene() const { return m_scene; }

Q_SIGNALS:
    void sceneChanged();
    void seekRequested(double time);
    void markerDragged(int index, double time);
    void markerDragEnded(int index, double time);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    // With activeFocusOnTab set, Tab walks the parts (the seek, then the draggable markers)
    // before focus moves on, and the arrow, Page, Home and End keys move the ringed one.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void focusPart(std::optional<int> part);
    void changed();
    std::function<void(double)> seekCallback();

    TimelineScene m_scene;
    QVariantList m_regions;
    QVariantList m_markers;
    bool m_seekEnabled = false;
    QColor m_ink = Qt::black;
    timeline::Gestures m_gestures;
    TimelineCanvas *m_canvas = nullptr;
};

} // namespace halcyra
