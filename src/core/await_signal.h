#pragma once

#include <QCoreApplication>
#include <QObject>

#include <coroutine>
#include <memory>

namespace halcyra {

// `co_await nextSignal(object, &Class::signal);` resumes after the next emission.
// Unlike a plain queued connection, a burst of emissions resumes the coroutine once, and an
// awaiter destroyed with its coroutine never resumes it. Resumption is queued so the
// emitter is never re-entered.
template<typename Object, typename Signal>
class SignalAwaiter {
public:
    // Listens from construction, so an emission before the co_await is not lost.
    SignalAwaiter(Object *object, Signal signal)
        : m_state(std::make_shared<State>())
    {
        if (!object) {
            m_state->fired = true;
            return;
        }
        std::weak_ptr<State> weak = m_state;
        m_state->connection = QObject::connect(object, signal, QCoreApplication::instance(), [weak](auto &&...) {
            auto state = weak.lock();
            if (!state || state->fired)
                return;
            state->fired = true;
            QObject::disconnect(state->connection);
            if (state->handle)
                scheduleResume(weak);
        });
    }
    SignalAwaiter(SignalAwaiter &&) noexcept = default;
    SignalAwaiter(const SignalAwaiter &) = delete;
    SignalAwaiter &operator=(const SignalAwaiter &) = delete;
    ~SignalAwaiter()
    {
        if (m_state) {
            m_state->cancelled = true;
            QObject::disconnect(m_state->connection);
        }
    }

    bool await_ready() const noexcept { return m_state->fired; }
    void await_suspend(std::coroutine_handle<> handle) { m_state->handle = handle; }
    void await_resume() const noexcept { }

private:
    struct State {
        std::coroutine_handle<> handle;
        QMetaObject::Connection connection;
        bool fired = false;
        bool cancelled = false;
    };

    static void scheduleResume(std::weak_ptr<State> weak)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [weak] {
            auto state = weak.lock();
            if (state && !state->cancelled)
                state->handle.resume();
        }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state;
};

template<typename Object, typename Signal>
SignalAwaiter<Object, Signal> nextSignal(Object *object, Signal signal)
{
    return SignalAwaiter<Object, Signal>(object, signal);
}

} // namespace halcyra
