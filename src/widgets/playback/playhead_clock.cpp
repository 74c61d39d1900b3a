/*
 * Holds the playhead inputs written from QML and feeds them to a PlayheadInterpolator. Any setter
 * that sees a new value calls sync(), which passes all three inputs together. frame() advances the
 * interpolator by the ticker's elapsed time, and both paths announce seconds.
 */
#include "playhead_clock.h"

#include "qml_values.h"

namespace halcyra {

void PlayheadClock::setPositionMs(const QVariant &position)
{
    if (position == m_positionMs)
        return;
    m_positionMs = position;
    sync();
}

void PlayheadClock::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    sync();
}

void PlayheadClock::setSpeed(double speed)
{
    if (speed == m_speed)
        return;
    m_speed = speed;
    sync();
}

void PlayheadClock::sync()
{
    // ticking is compared before and after, so tickingChanged fires only when it flips.
    const bool wasTicking = m_interpolator.ticking();
    m_interpolator.sync(optionalMillis(m_positionMs), m_playing, m_speed);
    Q_EMIT inputsChanged();
    if (wasTicking != m_interpolator.ticking())
        Q_EMIT tickingChanged();
    // seconds is announced on every sync, since any of the inputs can move it.
    Q_EMIT secondsChanged();
}

void PlayheadClock::frame(double elapsedSeconds)
{
    m_interpolator.frame(elapsedSeconds);
    Q_EMIT secondsChanged();
}

QVariant PlayheadClock::seconds() const
{
    const auto value = m_interpolator.seconds();
    // Without a position this is an invalid QVariant, which is null in QML.
    return value ? QVariant(*value) : QVariant();
}

} // namespace halcyra
