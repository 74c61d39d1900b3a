#pragma once

#include <QObject>

#include "await_signal.h"
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace halcyra {

namespace detail {
class FlightDone : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done();
};
} // namespace detail

// Shares one running operation among callers: while it runs, later callers wait for the
// same result (or the same failure) instead of starting another.
template<typename T>
class SingleFlight {
public:
    using Start = std::function<QCoro::Task<T>()>;

    bool isRunning() const { return *m_slot != nullptr; }
    QCoro::Task<T> run(Start start) { return runIn(m_slot, std::move(start)); }

private:
    struct Flight {
        detail::FlightDone signal;
        std::optional<T> value;
        std::exception_ptr error;
        bool finished = false;
    };
    using Slot = std::shared_ptr<std::shared_ptr<Flight>>;

    // Static, with the slot passed by value, so it survives the owner going away mid-flight.
    static QCoro::Task<T> runIn(Slot slot, Start start)
    {
        std::shared_ptr<Flight> flight = *slot;
        if (!flight) {
            flight = std::make_shared<Flight>();
            *slot = flight;
            try {
                flight->value.emplace(co_await start());
            } catch (...) {
                flight->error = std::current_exception();
            }
            flight->finished = true;
            if (*slot == flight)
                slot->reset();
            Q_EMIT flight->signal.done();
        } else if (!flight->finished) {
            co_await nextSignal(&flight->signal, &detail::FlightDone::done);
        }
        if (flight->error)
            std::rethrow_exception(flight->error);
        co_return *flight->value;
    }

    Slot m_slot = std::make_shared<std::shared_ptr<Flight>>();
};

} // namespace halcyra
