#pragma once

#include "scheduler.h"

class QTimer;

namespace halcyra::detail {

// Shared between a TimerHandle and the scheduler that fires it.
struct TimerSlot {
    std::function<void()> callback;
    std::chrono::milliseconds interval{0};
    bool periodic = false;
    bool active = true;
    // Only the real scheduler uses these.
    QTimer *qtimer = nullptr;
    // Only the virtual scheduler uses these.
    std::chrono::milliseconds due{0};
    quint64 sequence = 0;

    void stop();
};

} // namespace halcyra::detail
