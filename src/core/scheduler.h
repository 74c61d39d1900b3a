#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace halcyra {

namespace detail {
struct TimerSlot;
}

// Owns one pending timer; destroying or cancelling it stops the timer. Move-only.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<detail::TimerSlot> slot);
    TimerHandle(TimerHandle &&) noexcept = default;
    TimerHandle &operator=(TimerHandle &&other) noexcept;
    TimerHandle(const TimerHandle &) = delete;
    TimerHandle &operator=(const TimerHandle &) = delete;
    ~TimerHandle();

    void cancel();
    bool isActive() const;

private:
    std::shared_ptr<detail::TimerSlot> m_slot;
};

// The one source of time and timers for the app. Production uses Qt timers and the
// system clock; tests install a VirtualScheduler and move time by hand.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Wall-clock time in UTC.
    virtual QDateTime now() const = 0;
    // Monotonic time since the scheduler started; for measuring durations.
    virtual std::chrono::milliseconds elapsed() const = 0;

    [[nodiscard]] virtual TimerHandle singleShot(std::chrono::milliseconds delay,
                                                 std::function<void()> callback) = 0;
    [[nodiscard]] virtual TimerHandle periodic(std::chrono::milliseconds interval,
                                               std::function<void()> callback) = 0;

    static Scheduler &current();
    // Installs a scheduler for the whole process; nullptr goes back to the real one.
    static void setCurrent(Scheduler *scheduler);
};

// Awaitable pause on the current scheduler: `co_await delay(2s);`
class DelayAwaiter {
public:
    explicit DelayAwaiter(std::chrono::milliseconds duration) : m_duration(duration) { }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() noexcept { }

private:
    std::chrono::milliseconds m_duration;
    TimerHandle m_timer;
};

inline DelayAwaiter delay(std::chrono::milliseconds duration)
{
    return DelayAwaiter(duration);
}

} // namespace halcyra
