#pragma once

#include "errors.h"
#include "scheduler.h"

#include <QCoreApplication>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

namespace halcyra {

// `co_await nextSignal(object, &Class::signal);` resumes after the next emission.
// Unlike QCoro's signal awaiter, a burst of emissions resumes the coroutine once, and an
// awaiter destroyed with its coroutine never resumes it. Resumption is queued so the
// emitter is never re-entered.
//
// The wait always ends: the co_await yields true when the signal fired and false when the
// sender was destroyed first; with a time limit it throws TimeoutError when the limit passes.
template<typename Object, typename Signal>
class SignalAwaiter {
public:
    // Listens from construction, so an emission before the co_await is not lost.
    SignalAwaiter(Object *object, Signal signal, std::optional<std::chrono::milliseconds> limit = std::nullopt)
        : m_state(std::make_shared<State>())
        , m_limit(limit)
    {
        if (!object) {
            m_state->outcome = Outcome::SenderDestroyed;
            return;
        }
        std::weak_ptr<State> weak = m_state;
        m_state->connections[0] = QObject::connect(object, signal, QCoreApplication::instance(),
                                                   [weak](auto &&...) { finish(weak, Outcome::Fired); });
        m_state->connections[1] = QObject::connect(object, &QObject::destroyed, QCoreApplication::instance(),
                                                   [weak] { finish(weak, Outcome::SenderDestroyed); });
    }
    SignalAwaiter(SignalAwaiter &&) noexcept = default;
    SignalAwaiter(const SignalAwaiter &) = delete;
    SignalAwaiter &operator=(const SignalAwaiter &) = delete;
    ~SignalAwaiter()
    {
        if (m_state) {
            m_state->cancelled = true;
            m_state->disconnectAll();
        }
    }

    bool await_ready() const noexcept { return m_state->outcome != Outcome::Pending; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        if (m_limit) {
            std::weak_ptr<State> weak = m_state;
            m_state->timer = Scheduler::current().singleShot(*m_limit, [weak] { finish(weak, Outcome::TimedOut); });
        }
    }
    bool await_resume() const
    {
        if (m_state->outcome == Outcome::TimedOut)
            throw TimeoutError(QStringLiteral("No signal within %1 ms").arg(m_limit ? m_limit->count() : 0));
        return m_state->outcome == Outcome::Fired;
    }

private:
    enum class Outcome { Pending, Fired, SenderDestroyed, TimedOut };
    struct State {
        std::coroutine_handle<> handle;
        QMetaObject::Connection connections[2];
        TimerHandle timer;
        Outcome outcome = Outcome::Pending;
        bool cancelled = false;
        void disconnectAll()
        {
            for (auto &connection : connections)
                QObject::disconnect(connection);
            timer.cancel();
        }
    };

    static void finish(const std::weak_ptr<State> &weak, Outcome outcome)
    {
        auto state = weak.lock();
        if (!state || state->outcome != Outcome::Pending)
            return;
        state->outcome = outcome;
        state->disconnectAll();
        if (state->handle)
            scheduleResume(weak);
    }

    static void scheduleResume(std::weak_ptr<State> weak)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [weak] {
            auto state = weak.lock();
            if (state && !state->cancelled)
                state->handle.resume();
        }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state;
    std::optional<std::chrono::milliseconds> m_limit;
};

template<typename Object, typename Signal>
SignalAwaiter<Object, Signal> nextSignal(Object *object, Signal signal)
{
    return SignalAwaiter<Object, Signal>(object, signal);
}

// As above, and throws TimeoutError when the signal has not come within limit (scheduler time).
template<typename Object, typename Signal>
SignalAwaiter<Object, Signal> nextSignal(Object *object, Signal signal, std::chrono::milliseconds limit)
{
    return SignalAwaiter<Object, Signal>(object, signal, limit);
}

} // namespace halcyra
