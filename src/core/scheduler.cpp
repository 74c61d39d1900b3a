/*
 * Supplies timers and clocks through Scheduler::current(), which returns the scheduler installed
 * by setCurrent or else a process-wide real one backed by QTimer and QElapsedTimer. Each timer's
 * state lives in a shared TimerSlot owned by the returned TimerHandle. The QTimer's timeout
 * handler holds only a weak reference, so dropping or cancelling the handle stops the callback.
 * DelayAwaiter uses a single-shot timer to resume a suspended coroutine.
 */
#include "scheduler.h"
#include "scheduler_internal.h"

#include <QElapsedTimer>
#include <QTimer>

namespace halcyra {

namespace detail {
void TimerSlot::stop()
{
    // The timeout handler checks active first, so a timeout delivered after stop() does nothing;
    // clearing the callback releases whatever it captured.
    active = false;
    callback = nullptr;
    if (qtimer) {
        qtimer->stop();
        // The timer may be stopped from inside its own timeout signal.
        qtimer->deleteLater();
        qtimer = nullptr;
    }
}
} // namespace detail

TimerHandle::TimerHandle(std::shared_ptr<detail::TimerSlot> slot)
    : m_slot(std::move(slot))
{
}

TimerHandle &TimerHandle::operator=(TimerHandle &&other) noexcept
{
    if (this != &other) {
        // The timer this handle held is cancelled before it takes the other's slot, so the old
        // timer does not keep running with no owner.
        cancel();
        m_slot = std::move(other.m_slot);
    }
    return *this;
}

TimerHandle::~TimerHandle()
{
    cancel();
}

void TimerHandle::cancel()
{
    if (m_slot) {
        m_slot->stop();
        m_slot.reset();
    }
}

bool TimerHandle::isActive() const
{
    return m_slot && m_slot->active;
}

namespace {

class RealScheduler final : public Scheduler {
public:
    RealScheduler() { m_clock.start(); }

    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    std::chrono::milliseconds elapsed() const override
    {
        return std::chrono::milliseconds(m_clock.elapsed());
    }

    TimerHandle singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        return start(delay, std::move(callback), false);
    }

    TimerHandle periodic(std::chrono::milliseconds interval, std::function<void()> callback) override
    {
        return start(interval, std::move(callback), true);
    }

private:
    static TimerHandle start(std::chrono::milliseconds delay, std::function<void()> callback, bool periodic)
    {
        auto slot = std::make_shared<detail::TimerSlot>();
        slot->callback = std::move(callback);
        slot->interval = delay;
        slot->periodic = periodic;
        auto *timer = new QTimer;
        timer->setSingleShot(!periodic);
        timer->setTimerType(Qt::PreciseTimer);
        slot->qtimer = timer;
        std::weak_ptr<detail::TimerSlot> weak = slot;
        QObject::connect(timer, &QTimer::timeout, timer, [weak] {
            auto s = weak.lock();
            if (!s || !s->active)
                return;
            auto callback = s->callback; // the callback may cancel its own timer
            // A single-shot slot is stopped before its callback runs, so isActive() is already
            // false inside the callback.
            if (!s->periodic)
                s->stop();
            if (callback)
                callback();
        });
        // Negative delays are clamped, so -5 ms fires as soon as the event loop next runs timers.
        timer->start(std::max<qint64>(0, delay.count()));
        return TimerHandle(std::move(slot));
    }

    QElapsedTimer m_clock;
};

Scheduler *g_override = nullptr;

} // namespace

Scheduler &Scheduler::current()
{
    if (g_override)
        return *g_override;
    static RealScheduler real;
    return real;
}

void Scheduler::setCurrent(Scheduler *scheduler)
{
    // Passing null makes current() return the real scheduler again.
    g_override = scheduler;
}

void DelayAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    m_timer = Scheduler::current().singleShot(m_duration, [handle] { handle.resume(); });
}

} // namespace halcyra
