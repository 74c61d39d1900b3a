#pragma once

#include "core/registry.h"
#include "core/scheduler.h"

#include <QObject>

#include <qcorotask.h>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace halcyra {

class AudioNotifier;

// Pauses playback after a chosen time, or when the item being played ends: the volume
// fades out over the last seconds, playback pauses and the volume comes back, so the
// next play starts as loud as before. Runs on the scheduler; only ticks while set.
class SleepTimer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(bool untilItemEnds READ untilItemEnds NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(QList<int> choicesMinutes READ choicesMinutes CONSTANT)
    // Whether the item being played has an end the timer can wait for.
    Q_PROPERTY(bool canWaitForItemEnd READ canWaitForItemEnd NOTIFY changed)
public:
    explicit SleepTimer(std::shared_ptr<AudioNotifier> engine, QObject *parent = nullptr);
    ~SleepTimer() override;
    // The registry's instance, for QML; the registry keeps ownership.
    static SleepTimer *create(QQmlEngine *, QJSEngine *);

    bool isActive() const { return m_mode != Mode::off; }
    bool untilItemEnds() const { return m_mode == Mode::itemEnd; }
    std::optional<std::chrono::milliseconds> remaining() const;
    QString remainingText() const;
    static QList<int> choicesMinutes();
    bool canWaitForItemEnd() const;

    // Replaces any timer set before.
    Q_INVOKABLE void start(int minutes);
    // Does nothing when the item has no known end (live radio).
    Q_INVOKABLE void startUntilItemEnds();
    // The volume comes back at once if the fade had begun.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();

private:
    enum class Mode { off, clock, itemEnd };
    void begin(Mode mode);
    void look();
    void arm(std::chrono::milliseconds delay);
    void finish();
    void stopTimer();
    void onEngineChanged();
    QCoro::Task<> pauseThenRestore(double volume);

    std::shared_ptr<AudioNotifier> m_engine;
    Mode m_mode = Mode::off;
    std::chrono::milliseconds m_deadline{0}; // on the scheduler's monotonic clock
    TimerHandle m_look;
    // The volume before the fade began; the volume to bring back.
    std::optional<double> m_fullVolume;
    QString m_shown;
    bool m_looking = false;
};

extern const Provider<SleepTimer> sleepTimerProvider;

} // namespace halcyra
