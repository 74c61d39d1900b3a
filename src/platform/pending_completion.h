#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <memory>

namespace halcyra {

// A one-shot outcome that a coroutine awaits and its owner completes later, with or
// without an error. Unlike awaiting a signal of the owner, the waiter is always ended:
// the owner completes it (with an error) when it is destroyed, and the resumption is
// queued, so it never runs inside the owner's destructor or event handler. A waiter
// whose coroutine was destroyed first is simply never resumed.
class PendingCompletion {
    struct State {
        std::coroutine_handle<> handle;
        std::exception_ptr error;
        bool done = false;
        bool abandoned = false;
    };

public:
    PendingCompletion() : m_state(std::make_shared<State>()) { }

    bool isDone() const { return m_state->done; }

    // The first call wins; later calls do nothing.
    void complete(std::exception_ptr error = nullptr)
    {
        if (m_state->done)
            return;
        m_state->done = true;
        m_state->error = std::move(error);
        if (!m_state->handle)
            return;
        std::weak_ptr<State> weak = m_state;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [weak] {
            if (auto state = weak.lock(); state && state->handle && !state->abandoned)
                std::exchange(state->handle, nullptr).resume();
        }, Qt::QueuedConnection);
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : m_state(std::move(state)) { }
        Awaiter(Awaiter &&) noexcept = default;
        Awaiter(const Awaiter &) = delete;
        Awaiter &operator=(const Awaiter &) = delete;
        ~Awaiter()
        {
            if (m_state)
                m_state->abandoned = true;
        }
        bool await_ready() const noexcept { return m_state->done; }
        void await_suspend(std::coroutine_handle<> handle) { m_state->handle = handle; }
        // Rethrows the error the owner completed with.
        void await_resume() const
        {
            if (m_state->error)
                std::rethrow_exception(m_state->error);
        }

    private:
        std::shared_ptr<State> m_state;
    };

    // `co_await pending.wait();` Holds the shared state, so the owner may go away meanwhile.
    Awaiter wait() const { return Awaiter(m_state); }

private:
    std::shared_ptr<State> m_state;
};

} // namespace halcyra
