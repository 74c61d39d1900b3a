#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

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
    SignalAwaiter(Object *object, Signal signal) : m_object(object), m_signal(signal) { }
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

    bool await_ready() const noexcept { return m_object == nullptr; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state = std::make_shared<State>();
        m_state->handle = handle;
        std::weak_ptr<State> weak = m_state;
        m_state->connection = QObject::connect(m_object, m_signal, QCoreApplication::instance(), [weak](auto &&...) {
            auto state = weak.lock();
            if (!state || state->fired)
                return;
            state->fired = true;
            QObject::disconnect(state->connection);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [weak] {
                auto s = weak.lock();
                if (s && !s->cancelled)
                    s->handle.resume();
            }, Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept { }

private:
    struct State {
        std::coroutine_handle<> handle;
        QMetaObject::Connection connection;
        bool fired = false;
        bool cancelled = false;
    };
    QPointer<Object> m_object;
    Signal m_signal;
    std::shared_ptr<State> m_state;
};

template<typename Object, typename Signal>
SignalAwaiter<Object, Signal> nextSignal(Object *object, Signal signal)
{
    return SignalAwaiter<Object, Signal>(object, signal);
}

} // namespace halcyra
