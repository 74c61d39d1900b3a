/*
 * Simulates time for tests by keeping timers as shared TimerSlot records in one list. add stamps
 * each slot with a due time and a rising sequence number. advance repeatedly asks takeNextDue for
 * the earliest active slot, with ties broken by sequence, moves the clock to it and runs its
 * callback. Periodic slots are rescheduled in place, while single shots are stopped after they
 * fire.
 */
#include "virtual_scheduler.h"
#include "scheduler_internal.h"

#include <QCoreApplication>

#include <algorithm>

namespace halcyra {

VirtualScheduler::VirtualScheduler(QDateTime start)
    : m_start(std::move(start))
{
}

VirtualScheduler::~VirtualScheduler()
{
    // Handles may outlive the scheduler, so every slot still listed is stopped here.
    for (auto &slot : m_slots)
        slot->stop();
}

QDateTime VirtualScheduler::now() const
{
    return m_start.addMSecs(m_elapsed.count());
}

TimerHandle VirtualScheduler::singleShot(std::chrono::milliseconds delay, std::function<void()> callback)
{
    return add(delay, std::move(callback), false);
}

TimerHandle VirtualScheduler::periodic(std::chrono::milliseconds interval, std::function<void()> callback)
{
    return add(interval, std::move(callback), true);
}

TimerHandle VirtualScheduler::add(std::chrono::milliseconds delay, std::function<void()> callback, bool periodic)
{
    auto slot = std::make_shared<detail::TimerSlot>();
    slot->callback = std::move(callback);
    // A negative delay is clamped to zero, so that timer is due at once and fires on the next
    // runDue.
    slot->interval = std::max(delay, std::chrono::milliseconds(0));
    slot->periodic = periodic;
    slot->due = m_elapsed + slot->interval;
    slot->sequence = ++m_sequence;
    m_slots.push_back(slot);
    return TimerHandle(std::move(slot));
}

std::shared_ptr<detail::TimerSlot> VirtualScheduler::takeNextDue(std::chrono::milliseconds until)
{
    // Stopped slots are dropped from the list here, lazily, rather than when they are cancelled.
    std::erase_if(m_slots, [](const auto &slot) { return !slot->active; });
    auto next = std::min_element(m_slots.begin(), m_slots.end(), [](const auto &a, const auto &b) {
        return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
    });
    if (next == m_slots.end() || (*next)->due > until)
        return nullptr;
    return *next;
}

void VirtualScheduler::advance(std::chrono::milliseconds duration)
{
    // Example: with the clock at 100 ms, advance(50ms) fires everything due up to 150 ms and
    // leaves the clock at 150 even if nothing fired.
    const auto until = m_elapsed + std::max(duration, std::chrono::milliseconds(0));
    QCoreApplication::processEvents();
    while (auto slot = takeNextDue(until)) {
        m_elapsed = std::max(m_elapsed, slot->due);
        // The callback is copied before the slot is rescheduled or stopped, so the call does not
        // depend on what stop() leaves in the slot.
        auto callback = slot->callback;
        if (slot->periodic) {
            // A zero interval would never let time move on.
            slot->due += std::max(slot->interval, std::chrono::milliseconds(1));
            // A fresh sequence number places a rescheduled periodic timer behind any timer already
            // waiting for the same due time.
            slot->sequence = ++m_sequence;
        } else {
            slot->stop();
        }
        if (callback)
            callback();
        QCoreApplication::processEvents();
    }
    m_elapsed = until;
}

int VirtualScheduler::pendingTimers() const
{
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const auto &slot) { return slot->active; }));
}

std::optional<std::chrono::milliseconds> VirtualScheduler::nextDue() const
{
    std::optional<std::chrono::milliseconds> best;
    for (const auto &slot : m_slots) {
        if (slot->active && (!best || slot->due < *best))
            best = slot->due;
    }
    if (!best)
        return std::nullopt;
    // The result is relative to the current clock: a timer due at 300 ms with the clock at 100 ms
    // gives 200 ms.
    return *best - m_elapsed;
}

} // namespace halcyra
