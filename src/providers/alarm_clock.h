#pragma once

#include "core/registry.h"
#include "core/scheduler.h"
#include "services/alarm_settings.h"

#include <QDateTime>
#include <QObject>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace halcyra {

class AudioNotifier;
class AudioPlayer;
class NoticeController;
class Platform;

// Wakes the listener: at the alarm's time it plays the chosen station with the volume
// rising from nothing, and when the station cannot be reached it sounds a tone of its own
// instead, so nobody oversleeps. Lives as long as the app, window shown or not.
class AlarmClock : public QObject {
    Q_OBJECT
public:
    AlarmClock(Platform &platform, std::shared_ptr<AudioNotifier> engine, std::shared_ptr<NoticeController> notices);
    ~AlarmClock() override;

    const AlarmSettings &settings() const { return m_settings; }
    // Keeps the settings and sets the alarm by them.
    void setSettings(const AlarmSettings &settings);
    // When it rings next; none while it is off.
    std::optional<QDateTime> nextRing() const { return m_next; }
    // Between ringing and the listener stopping it (or the rise ending for a station).
    bool isRinging() const { return m_ringing; }
    bool isToneSounding() const { return m_toneSounding; }
    // Silences the tone and ends the rise; a station that plays goes on playing.
    void stopAlarm();

    static inline const QString stopAction = QStringLiteral("Stop alarm");

Q_SIGNALS:
    void changed();

private:
    void rearm();
    void armLook();
    void look();
    QCoro::Task<> ring(AlarmSettings settings);
    void startRise(bool tone);
    void riseStep();
    void startTone(const QString &why);
    void openTone();
    void onToneState();
    void onEngineChanged();
    QString toneFile();

    Platform &m_platform;
    std::shared_ptr<AudioNotifier> m_engine;
    std::shared_ptr<NoticeController> m_notices;
    AlarmSettings m_settings;
    std::optional<QDateTime> m_next;
    TimerHandle m_look;
    bool m_ringing = false;
    // The rise, on the engine or the tone.
    TimerHandle m_rise;
    std::chrono::milliseconds m_riseStart{0};
    bool m_riseOnTone = false;
    std::optional<double> m_lastRiseVolume;
    // The tone's own player, made when first needed.
    std::unique_ptr<AudioPlayer> m_tone;
    bool m_toneSounding = false;
    std::chrono::milliseconds m_toneStart{0};
};

extern const Provider<AlarmClock> alarmClockProvider;

} // namespace halcyra
