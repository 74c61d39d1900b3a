#pragma once

#include "dvr_window.h"
#include "widgets/player/playback_sources.h"

#include <QObject>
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
public:
    explicit DvrTimelineModel(QObject *parent = nullptr);
    void setRegistry(Registry *registry);

    bool visible() const { return m_view.visible; }
    bool flat() const { return m_view.flat; }
    double reachableStart() const { return m_view.reachableStart; }
    double handleAt() const { return m_view.handleAt; }
    bool seekEnabled() const { return m_view.seekEnabled; }
    static double scaleEnd() { return dvrScaleSec; }

    // A tap or drag at t seconds on the scale.
    Q_INVOKABLE void seekTo(double t);

Q_SIGNALS:
    void viewChanged();

private:
    void refresh();

    PlaybackSources m_sources;
    std::optional<DvrModel> m_model;
    DvrView m_view;
};

} // namespace halcyra
