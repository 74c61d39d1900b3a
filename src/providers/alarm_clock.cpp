/*
 * Runs a daily alarm. It works out the next ring from the saved settings, wakes at that moment
 * through the scheduler, and plays the chosen station at a volume that rises step by step. If the
 * station does not play, a generated tone file plays instead, restarting until it is stopped or a
 * time limit passes, with a banner offering to stop it. stopAlarm is the one place that ends a
 * rise, a tone or the ringing state, and rearm rebuilds the schedule after settings change and
 * after each ring time passes.
 */
#include "alarm_clock.h"

#include "alarm_rules.h"
#include "audio_provider.h"

#include "app/notice_controller.h"
#include "core/logging.h"
#include "core/start_detached.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

namespace halcyra {

using namespace std::chrono;

const Provider<AlarmClock> alarmClockProvider{
    .name = QStringLiteral("alarmClock"),
    .create = [](Ref &ref) {
        // Applying the saved settings here also arms the first ring.
        auto clock = std::make_shared<AlarmClock>(ref.platform(), ref.read(audioPlayerProvider), ref.read(noticeControllerProvider));
        clock->setSettings(AlarmSettings::load(ref.platform().preferences()));
        return clock;
    },
};

AlarmClock::AlarmClock(Platform &platform, std::shared_ptr<AudioNotifier> engine, std::shared_ptr<NoticeController> notices)
    : m_platform(platform)
    , m_engine(std::move(engine))
    , m_notices(std::move(notices))
{
    connect(m_engine.get(), &AudioNotifier::stateChanged, this, &AlarmClock::onEngineChanged);
    connect(m_notices.get(), &NoticeController::bannerActionTriggered, this, [this](const QString &action) {
        if (action == stopAction)
            stopAlarm();
    });
}

AlarmClock::~AlarmClock() = default;

void AlarmClock::setSettings(const AlarmSettings &settings)
{
    // Preferences are written only on a real change, but the schedule is always rebuilt, since the
    // time may have moved.
    const bool differ = !(settings == m_settings);
    m_settings = settings;
    if (differ)
        m_settings.save(m_platform.preferences());
    rearm();
}

void AlarmClock::rearm()
{
    m_look.cancel();
    const QDateTime now = Scheduler::current().now().toLocalTime();
    // A disabled alarm or one without a station leaves m_next empty, so no look is armed.
    m_next = m_settings.enabled && m_settings.station ? AlarmRules::nextRing(now, m_settings.time, m_settings.weekdays)
                                                      : std::nullopt;
    if (m_next)
        armLook();
    Q_EMIT changed();
}

void AlarmClock::armLook()
{
    const QDateTime now = Scheduler::current().now();
    const milliseconds until(std::max<qint64>(0, now.msecsTo(*m_next)));
    // The wait is capped at lookAtMost, so a long wait becomes several looks, each of which
    // re-reads the clock before deciding.
    m_look = Scheduler::current().singleShot(std::min<milliseconds>(until, AlarmRules::lookAtMost), [this] { look(); });
}

void AlarmClock::look()
{
    const QDateTime now = Scheduler::current().now().toLocalTime();
    // An early wake, as after a capped wait, only arms the next look.
    if (now < *m_next) {
        armLook();
        return;
    }
    // A ring more than lateLimit overdue is skipped rather than played; either way, rearm then
    // finds the following ring.
    const milliseconds late(m_next->msecsTo(now));
    if (late <= AlarmRules::lateLimit)
        startDetached(ring(m_settings), QStringLiteral("Alarm failed: "), lcPlayback());
    else
        qCWarning(lcPlayback).noquote() << QStringLiteral("Alarm of ") + m_next->toString(Qt::ISODate)
                + QStringLiteral(" skipped: the computer was asleep past it");
    rearm();
}

QCoro::Task<> AlarmClock::ring(AlarmSettings settings)
{
    qCInfo(lcPlayback).noquote() << QStringLiteral("Alarm: waking to ") + settings.station->name;
    // self detects destruction during the awaits; engine is copied so the player stays alive
    // through them.
    QPointer<AlarmClock> self(this);
    std::shared_ptr<AudioNotifier> engine = m_engine;
    // Any earlier rise or tone ends first, so only one alarm sounds at a time.
    stopAlarm();
    m_ringing = true;
    Q_EMIT changed();
    co_await engine->setVolume(0.0);
    auto playing = engine->play(*settings.station);
    co_await std::move(playing);
    if (!self)
        co_return;
    if (!m_ringing) {
        // Stopped while the station opened: it must not go on playing unheard.
        co_await engine->setVolume(settings.volume);
        co_return;
    }
    const PlayerState &state = engine->state();
    // Loading counts as playing, so a slow station is not replaced by the tone; another station,
    // an error notice or any other status counts as failure.
    const bool plays = state.station && state.station->stationuuid == settings.station->stationuuid
            && (state.status == PlayStatus::playing || state.status == PlayStatus::loading) && !state.errorNotice;
    if (plays) {
        startRise(false);
        co_return;
    }
    // The engine is left as loud as the alarm would have been, for the listener's next play.
    co_await engine->setVolume(settings.volume);
    if (self && m_ringing)
        startTone(settings.station->name + QStringLiteral(" could not be reached"));
}

void AlarmClock::startRise(bool tone)
{
    // m_riseOnTone picks which player riseStep drives; m_lastRiseVolume starts empty, so the first
    // step cannot be taken for the listener's change.
    m_riseOnTone = tone;
    m_riseStart = Scheduler::current().elapsed();
    m_lastRiseVolume.reset();
    m_rise = Scheduler::current().periodic(AlarmRules::riseStep, [this] { riseStep(); });
}

void AlarmClock::riseStep()
{
    const milliseconds since = Scheduler::current().elapsed() - m_riseStart;
    const double volume = AlarmRules::risingVolume(m_settings.volume, since);
    if (m_riseOnTone) {
        m_tone->setVolume(volume);
    } else {
        // A listener who moved the volume or chose something else has taken over.
        if (m_lastRiseVolume && m_engine->state().volume != *m_lastRiseVolume) {
            stopAlarm();
            return;
        }
        // Runs detached, so the periodic step does not wait for the engine.
        startDetached(m_engine->setVolume(volume), QStringLiteral("Volume change failed: "), lcPlayback());
    }
    m_lastRiseVolume = volume;
    if (since >= AlarmRules::riseLength) {
        m_rise.cancel();
        // A station has woken the listener; a tone sounds until stopped.
        if (!m_riseOnTone) {
            m_ringing = false;
            Q_EMIT changed();
        }
    }
}

void AlarmClock::startTone(const QString &why)
{
    qCWarning(lcPlayback).noquote() << QStringLiteral("Alarm: ") + why + QStringLiteral("; sounding the alarm tone");
    if (!m_tone) {
        // The tone player is created on first need and reused by later alarms.
        m_tone = m_platform.createAudioPlayer();
        connect(m_tone.get(), &AudioPlayer::stateChanged, this, &AlarmClock::onToneState);
    }
    m_toneSounding = true;
    m_toneStart = Scheduler::current().elapsed();
    // Silent before opening, so the tone does not start loud before the first rise step.
    m_tone->setVolume(0.0);
    openTone();
    startRise(true);
    m_notices->showBanner(QStringLiteral("Alarm: ") + why, {stopAction}, QString());
    Q_EMIT changed();
}

void AlarmClock::openTone()
{
    const QString file = toneFile();
    if (file.isEmpty())
        return;
    startDetached(m_tone->open(QUrl::fromLocalFile(file), {}), QStringLiteral("Alarm tone failed: "), lcPlayback());
    m_tone->play();
}

void AlarmClock::onToneState()
{
    // The tone file ends after a while: it starts over until stopped, within a limit.
    if (!m_toneSounding || m_tone->processingState() != AudioPlayer::ProcessingState::Completed)
        return;
    // toneLongest counts from startTone, not from the latest restart, so restarts cannot stretch
    // the alarm past it.
    if (Scheduler::current().elapsed() - m_toneStart >= AlarmRules::toneLongest)
        stopAlarm();
    else
        openTone();
}

void AlarmClock::onEngineChanged()
{
    // The listener played something: the tone gives way.
    if (m_toneSounding && m_engine->state().status == PlayStatus::playing)
        stopAlarm();
}

void AlarmClock::stopAlarm()
{
    m_rise.cancel();
    m_lastRiseVolume.reset();
    const bool wasSounding = std::exchange(m_toneSounding, false);
    if (wasSounding) {
        m_tone->stop();
        m_notices->hideBanner();
    }
    // changed is emitted only if something was ringing or sounding, so stopping an idle alarm
    // stays quiet.
    if (std::exchange(m_ringing, false) || wasSounding)
        Q_EMIT changed();
}

QString AlarmClock::toneFile()
{
    const QString folder = m_platform.directories().cacheDir();
    const QString path = QDir(folder).filePath(QStringLiteral("alarm-tone.wav"));
    // An existing file is reused as it is; otherwise the tone is written through QSaveFile, so the
    // path never holds a half-written file.
    if (QFile::exists(path))
        return path;
    QDir().mkpath(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(AlarmRules::toneWav()) < 0 || !file.commit()) {
        qCWarning(lcPlayback).noquote() << QStringLiteral("The alarm tone could not be written to ") + path;
        return {};
    }
    return path;
}

} // namespace halcyra
