/*
 * Exposes the playback helpers to QML as a stateless singleton, so calls can come in any order.
 * Each method converts its QVariant arguments with optionalMillis or optionalReal and hands them
 * to the free clock, scrub and speed functions. No QML null has to reach those functions as a
 * QVariant.
 */
#include "playback_rules.h"

#include "clock_format.h"
#include "qml_values.h"
#include "scrub_rules.h"
#include "speed_rules.h"

namespace halcyra {

QString PlaybackRules::timeLabel(const QVariant &durationMs, bool tenths) const
{
    return timeLabelText(optionalMillis(durationMs), tenths);
}

QString PlaybackRules::speedLabel(double speed) const
{
    return halcyra::speedLabel(speed);
}

QString PlaybackRules::skipTooltip(int seconds, bool forward) const
{
    return halcyra::skipTooltip(seconds, forward);
}

bool PlaybackRules::skipHasReadySymbol(int seconds) const
{
    return halcyra::skipHasReadySymbol(seconds);
}

double PlaybackRules::scrubEnd(const QVariant &durationMs) const
{
    // scrubView computes the whole scrub state at once. Only the end is wanted here, so no
    // playhead is passed.
    return scrubView(std::nullopt, optionalMillis(durationMs)).viewEnd;
}

double PlaybackRules::scrubPlayed(const QVariant &playheadSeconds, const QVariant &durationMs) const
{
    // The played part is the only one of the three that needs the playhead as well as the
    // duration.
    return scrubView(optionalReal(playheadSeconds), optionalMillis(durationMs)).played;
}

bool PlaybackRules::scrubCanSeek(const QVariant &durationMs) const
{
    return scrubView(std::nullopt, optionalMillis(durationMs)).canSeek;
}

qint64 PlaybackRules::seekMillis(double seconds) const
{
    return halcyra::seekMillis(seconds);
}

qint64 PlaybackRules::keyboardSeekMillis(const QVariant &playheadSeconds, const QVariant &durationMs, bool forward) const
{
    // An empty result, when the key cannot seek, leaves as -1 because QML gets a plain integer.
    return halcyra::keyboardSeekMillis(optionalReal(playheadSeconds), optionalMillis(durationMs), forward).value_or(-1);
}

QVariantList PlaybackRules::speeds() const
{
    QVariantList list;
    // Each double is wrapped in a QVariant so that QML receives an ordinary array of numbers, in
    // menu order.
    for (double speed : playbackSpeeds())
        list.append(speed);
    return list;
}

QString PlaybackRules::speedTooltip() const
{
    return halcyra::speedTooltip();
}

bool PlaybackRules::isCurrentSpeed(double option, double speed) const
{
    return halcyra::isCurrentSpeed(option, speed);
}

} // namespace halcyra
