#pragma once

#include "playhead_interpolator.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

// The interpolated playhead for QML: set the inputs, run a frame ticker while `ticking` and
// feed it to frame(); `seconds` is the time to draw (null without a position).
class PlayheadClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant positionMs READ positionMs WRITE setPositionMs NOTIFY inputsChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY inputsChanged)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY inputsChanged)
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)
    Q_PROPERTY(QVariant seconds READ seconds NOTIFY secondsChanged)
public:
    using QObject::QObject;

    QVariant positionMs() const { return m_positionMs; }
    void setPositionMs(const QVariant &position);
    bool playing() const { return m_playing; }
    void setPlaying(bool playing);
    double speed() const { return m_speed; }
    void setSpeed(double speed);
    bool ticking() const { return m_interpolator.ticking(); }
    QVariant seconds() const;

    Q_INVOKABLE void frame(double elapsedSeconds);

Q_SIGNALS:
    void inputsChanged();
    void tickingChanged();
    void secondsChanged();

private:
    void sync();

    QVariant m_positionMs;
    bool m_playing = false;
    double m_speed = 1.0;
    PlayheadInterpolator m_interpolator;
};

} // namespace halcyra
