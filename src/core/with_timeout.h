#pragma once

#include "await_signal.h"
#include "errors.h"

#include <QObject>

#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace halcyra {

namespace detail {
class TaskDone : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done();
};

// The result of a task that may finish after its awaiter has given up on it.
template<typename T>
struct TaskOutcome {
    TaskDone signal;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    std::exception_ptr error;
    bool finished = false;

    // Moves the value out: for a single reader.
    T take()
    {
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*value);
    }
    // Copies the value: for results shared by several readers.
    T copy() const
    {
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>)
            return *value;
    }
};

template<typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
    Q_EMIT outcome->signal.done();
}
} // namespace detail

// Awaits task for at most limit (scheduler time, so virtual in tests). When the limit passes
// first this throws TimeoutError("<what> timed out after N ms"); the task itself cannot be
// cancelled and runs on, its result dropped.
template<typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, QString what = QStringLiteral("Operation"))
{
    auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    // Listen before starting: a task that finishes without suspending emits at once.
    auto finished = nextSignal(&outcome->signal, &detail::TaskDone::done, limit);
    detail::runInto<T>(std::move(task), outcome);
    if (!outcome->finished) {
        try {
            co_await std::move(finished);
        } catch (const TimeoutError &) {
            throw TimeoutError(what + QStringLiteral(" timed out after %1 ms").arg(limit.count()));
        }
    }
    co_return outcome->take();
}

} // namespace halcyra
