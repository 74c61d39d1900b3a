#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace halcyra {

// The playback controls' texts and rules for QML. Durations are milliseconds, or null for none.
class PlaybackRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList speeds READ speeds CONSTANT)
public:
    using QObject::QObject;

    Q_INVOKABLE QString timeLabel(const QVariant &durationMs, bool tenths) const;
    Q_INVOKABLE QString speedLabel(double speed) const;
    Q_INVOKABLE QString skipTooltip(int seconds, bool forward) const;
    Q_INVOKABLE bool skipHasReadySymbol(int seconds) const;
    // The scrub bar: the track's end, the played part, whether a tap seeks, and the seek target.
    Q_INVOKABLE double scrubEnd(const QVariant &durationMs) const;
    Q_INVOKABLE double scrubPlayed(const QVariant &playheadSeconds, const QVariant &durationMs) const;
    Q_INVOKABLE bool scrubCanSeek(const QVariant &durationMs) const;
    Q_INVOKABLE qint64 seekMillis(double seconds) const;
    // Where an arrow key on the scrub bar seeks to, in milliseconds; −1 when it cannot seek.
    Q_INVOKABLE qint64 keyboardSeekMillis(const QVariant &playheadSeconds, const QVariant &durationMs, bool forward) const;
    QVariantList speeds() const;
    Q_INVOKABLE QString speedTooltip() const;
    // Whether a speed menu entry carries the check mark for the speed in use.
    Q_INVOKABLE bool isCurrentSpeed(double option, double speed) const;
};

} // namespace halcyra
