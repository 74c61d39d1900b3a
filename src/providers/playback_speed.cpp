// The on-demand speed: chosen by the listener, kept between runs, applied to episodes and
// recordings on this computer. Live radio always plays at 1.
#include "audio_provider.h"

#include "core/errors.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>

namespace halcyra {

const QString AudioNotifier::playbackSpeedKey = QStringLiteral("playbackSpeed");

double AudioNotifier::clampedSpeed(double speed)
{
    // A value that is no number (a hand-edited preference) plays at the normal speed.
    if (!std::isfinite(speed))
        return 1.0;
    return std::clamp(speed, minimumSpeed, maximumSpeed);
}

void AudioNotifier::loadSavedSpeed()
{
    try {
        bool readable = false;
        const double stored = m_registry.platform().preferences().value(playbackSpeedKey).toDouble(&readable);
        m_savedSpeed = readable ? clampedSpeed(stored) : 1.0;
    } catch (...) {
        qCDebug(lcPlayback).noquote() << QStringLiteral("Saved speed not read: ") + errorText(std::current_exception());
        m_savedSpeed = 1.0;
    }
}

void AudioNotifier::setSpeed(double speed)
{
    if (m_disposed)
        return;
    const double clamped = clampedSpeed(speed);
    m_savedSpeed = clamped;
    // Live radio goes on at 1: sped up it would only run out of stream, slowed down it
    // would fall ever further behind live. The choice waits for the next on-demand item.
    if (!state().isLiveRadio()) {
        applyEngineSpeed(clamped);
        publish(state().copyWith({.speed = clamped}));
    }
    try {
        m_registry.platform().preferences().setValue(playbackSpeedKey, clamped);
    } catch (...) {
        qCDebug(lcPlayback).noquote() << QStringLiteral("Speed not stored: ") + errorText(std::current_exception());
    }
}

void AudioNotifier::applyEngineSpeed(double speed)
{
    // A speaker plays at its own speed; only this computer's player is told.
    if (!outputIsSpeaker() && m_player)
        m_player->setSpeed(speed);
}

} // namespace halcyra
