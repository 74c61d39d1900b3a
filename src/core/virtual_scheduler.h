#pragma once

#include "scheduler.h"

#include <vector>

namespace halcyra {

// Time that moves only when a test says so. Timers fire in due order (ties in the order
// they were started); events posted by a callback are processed before the next one fires.
class VirtualScheduler final : public Scheduler {
public:
    explicit VirtualScheduler(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    ~VirtualScheduler() override;

    QDateTime now() const override;
    std::chrono::milliseconds elapsed() const override { return m_elapsed; }
    TimerHandle singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override;
    TimerHandle periodic(std::chrono::milliseconds interval, std::function<void()> callback) override;

    // Moves time forward, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds duration);
    // Fires timers that are due now (a zero delay included) without moving time.
    void runDue() { advance(std::chrono::milliseconds(0)); }
    int pendingTimers() const;
    // Delay until the next timer fires, if any.
    std::optional<std::chrono::milliseconds> nextDue() const;

private:
    TimerHandle add(std::chrono::milliseconds delay, std::function<void()> callback, bool periodic);
    std::shared_ptr<detail::TimerSlot> takeNextDue(std::chrono::milliseconds until);

    QDateTime m_start;
    std::chrono::milliseconds m_elapsed{0};
    quint64 m_sequence = 0;
    std::vector<std::shared_ptr<detail::TimerSlot>> m_slots;
};

// Installs a VirtualScheduler for the scope of a test.
class ScopedVirtualTime {
public:
    ScopedVirtualTime() { Scheduler::setCurrent(&scheduler); }
    // Starting at a given time: tests whose dates meet a real service's clock.
    explicit ScopedVirtualTime(QDateTime start) : scheduler(std::move(start)) { Scheduler::setCurrent(&scheduler); }
    ~ScopedVirtualTime() { Scheduler::setCurrent(nullptr); }
    ScopedVirtualTime(const ScopedVirtualTime &) = delete;
    ScopedVirtualTime &operator=(const ScopedVirtualTime &) = delete;
    VirtualScheduler scheduler;
};

} // namespace halcyra
