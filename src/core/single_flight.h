#pragma once

#include "with_timeout.h"

#include <qcorotask.h>

#include <functional>
#include <memory>

namespace halcyra {

// Shares one running operation among callers: while it runs, later callers wait for the
// same result (or the same failure) instead of starting another.
template<typename T>
class SingleFlight {
public:
    using Start = std::function<QCoro::Task<T>()>;

    bool isRunning() const { return *m_slot != nullptr; }
    QCoro::Task<T> run(Start start) { return runIn(m_slot, std::move(start)); }

private:
    using Flight = detail::TaskOutcome<T>;
    using Slot = std::shared_ptr<std::shared_ptr<Flight>>;

    // Static, with the slot passed by value, so it survives the owner going away mid-flight.
    static QCoro::Task<T> runIn(Slot slot, Start start)
    {
        std::shared_ptr<Flight> flight = *slot;
        if (!flight) {
            flight = std::make_shared<Flight>();
            *slot = flight;
            try {
                if constexpr (std::is_void_v<T>)
                    co_await start();
                else
                    flight->value.emplace(co_await start());
            } catch (...) {
                flight->error = std::current_exception();
            }
            flight->finished = true;
            if (*slot == flight)
                slot->reset();
            Q_EMIT flight->signal.done();
        } else if (!flight->finished) {
            // The flight owns its signal object, so the wait cannot lose its sender.
            co_await nextSignal(&flight->signal, &detail::TaskDone::done);
        }
        co_return flight->copy();
    }

    Slot m_slot = std::make_shared<std::shared_ptr<Flight>>();
};

} // namespace halcyra
