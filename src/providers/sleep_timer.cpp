/*
 * Counts down to a pause of playback, either to a deadline on the scheduler's clock or to the end
 * of the item being played, and fades the volume over the last stretch. start and
 * startUntilItemEnds set the mode through begin, which runs a first look. Each look works out what
 * is left, lowers the volume inside the fade, arms a single-shot for the next look and emits
 * changed when the shown text differs. When nothing is left, finish stops the timer, pauses and
 * then restores the saved volume. Engine changes cancel the timer on stop and prompt a fresh look
 * in item-end mode.
 */
#include "sleep_timer.h"

#include "audio_provider.h"
#include "sleep_timer_rules.h"

#include "core/start_detached.h"

#include <QScopedValueRollback>
#include <QQmlEngine>

namespace halcyra {

using namespace std::chrono;

// Each timer is built on the audio player read through the registry reference.
const Provider<SleepTimer> sleepTimerProvider{
    .name = QStringLiteral("sleepTimer"),
    .create = [](Ref &ref) { return std::make_shared<SleepTimer>(ref.read(audioPlayerProvider)); },
};

SleepTimer::SleepTimer(std::shared_ptr<AudioNotifier> engine, QObject *parent)
    : QObject(parent)
    , m_engine(std::move(engine))
{
    // Every engine state change reaches onEngineChanged, which returns at once while the timer is
    // off.
    connect(m_engine.get(), &AudioNotifier::stateChanged, this, &SleepTimer::onEngineChanged);
}

SleepTimer::~SleepTimer() = default;

SleepTimer *SleepTimer::create(QQmlEngine *, QJSEngine *)
{
    auto *timer = Registry::instance()->read(sleepTimerProvider).get();
    // CppOwnership keeps the QML engine from deleting an object that the registry's shared pointer
    // owns.
    QQmlEngine::setObjectOwnership(timer, QQmlEngine::CppOwnership);
    return timer;
}

QList<int> SleepTimer::choicesMinutes()
{
    return SleepTimerRules::choicesMinutes();
}

bool SleepTimer::canWaitForItemEnd() const
{
    return SleepTimerRules::itemRemaining(m_engine->state()).has_value();
}

std::optional<milliseconds> SleepTimer::remaining() const
{
    switch (m_mode) {
    case Mode::off:
        return std::nullopt;
    case Mode::clock:
        // Clock mode never goes below zero: a deadline at 60 000 ms checked at 61 000 ms gives 0
        // ms, which look treats as the end.
        return std::max(0ms, m_deadline - Scheduler::current().elapsed());
    case Mode::itemEnd:
        // An item that has lost its known end counts as ended (0 ms), so the next look finishes.
        return SleepTimerRules::itemRemaining(m_engine->state()).value_or(0ms);
    }
    return std::nullopt;
}

QString SleepTimer::remainingText() const
{
    const auto left = remaining();
    return left ? SleepTimerRules::remainingText(*left) : QString();
}

void SleepTimer::start(int minutes)
{
    if (minutes <= 0)
        return;
    // The deadline is set on the monotonic elapsed clock: 15 minutes started at 2 000 ms gives 902
    // 000 ms.
    m_deadline = Scheduler::current().elapsed() + duration_cast<milliseconds>(std::chrono::minutes(minutes));
    begin(Mode::clock);
}

void SleepTimer::startUntilItemEnds()
{
    if (canWaitForItemEnd())
        begin(Mode::itemEnd);
}

void SleepTimer::begin(Mode mode)
{
    // A timer set again during a fade starts from the volume the listener had chosen.
    if (m_fullVolume)
        startDetached(m_engine->setVolume(*std::exchange(m_fullVolume, std::nullopt)),
                      QStringLiteral("Volume change failed: "), lcPlayback());
    // The mode is set before look because remaining() picks its source by mode.
    m_mode = mode;
    look();
}

void SleepTimer::cancel()
{
    // Cancelling a timer that is off emits nothing.
    if (!isActive())
        return;
    stopTimer();
    if (m_fullVolume)
        startDetached(m_engine->setVolume(*std::exchange(m_fullVolume, std::nullopt)),
                      QStringLiteral("Volume change failed: "), lcPlayback());
    Q_EMIT changed();
}

void SleepTimer::stopTimer()
{
    m_mode = Mode::off;
    m_look.cancel();
    m_shown.clear();
}

void SleepTimer::look()
{
    // m_looking stays true for the whole look, and the rollback resets it on every return path.
    const QScopedValueRollback looking(m_looking, true);
    const milliseconds left = remaining().value_or(0ms);
    if (left <= 0ms) {
        finish();
        return;
    }
    if (left < SleepTimerRules::fadeLength) {
        // The volume is saved once, at the first look inside the fade, so later steps scale from
        // it and not from an already lowered volume: 0.8 saved with 5 s left gives 0.4.
        if (!m_fullVolume)
            m_fullVolume = m_engine->state().volume;
        startDetached(m_engine->setVolume(SleepTimerRules::fadedVolume(*m_fullVolume, left)),
                      QStringLiteral("Volume change failed: "), lcPlayback());
    }
    // The next look comes at the next whole second shown, the start of the fade or the next fade
    // step.
    arm(SleepTimerRules::nextLook(left));
    const QString shown = remainingText();
    // A look within the same shown second emits nothing.
    if (shown != m_shown) {
        m_shown = shown;
        Q_EMIT changed();
    }
}

void SleepTimer::arm(milliseconds delay)
{
    m_look = Scheduler::current().singleShot(delay, [this] { look(); });
}

void SleepTimer::finish()
{
    stopTimer();
    // When no fade had begun, the current volume is the one to restore.
    const double volume = m_fullVolume.value_or(m_engine->state().volume);
    m_fullVolume.reset();
    Q_EMIT changed();
    qCInfo(lcPlayback) << "Sleep timer ended: playback paused";
    startDetached(pauseThenRestore(volume), QStringLiteral("Sleep timer pause failed: "), lcPlayback());
}

QCoro::Task<> SleepTimer::pauseThenRestore(double volume)
{
    // The volume comes back only once playback has paused, so the end is never loud.
    std::shared_ptr<AudioNotifier> engine = m_engine;
    // Only a playing or loading engine is paused; the copied engine pointer keeps the engine alive
    // through both awaits.
    if (engine->state().status == PlayStatus::playing || engine->state().status == PlayStatus::loading)
        co_await engine->pause();
    co_await engine->setVolume(volume);
}

void SleepTimer::onEngineChanged()
{
    if (!isActive())
        return;
    // Nothing left to put to sleep: the listener stopped.
    if (m_engine->state().status == PlayStatus::stopped) {
        // cancel both ends the mode and brings back any faded volume.
        cancel();
        return;
    }
    // The item's end moves with seeking and pausing: look again at once (not from inside
    // a look, whose own volume change lands here).
    if (m_mode == Mode::itemEnd && !m_looking)
        look();
}

} // namespace halcyra
