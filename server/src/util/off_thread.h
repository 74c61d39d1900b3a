#pragma once

#include <qcorotask.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>

namespace halcyra::server {

// `co_await offThread(work)` runs `work()` (file copying, hashing: blocking
// work) on Qt's global thread pool and resumes on the event loop's thread with
// its result or exception. `work` must capture values, not references.
template<typename Work>
class OffThreadCall {
public:
    using Result = std::invoke_result_t<Work &>;

    explicit OffThreadCall(Work work)
        : m_work(std::move(work))
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        QThreadPool::globalInstance()->start([this, waiting] {
            try {
                if constexpr (std::is_void_v<Result>)
                    m_work();
                else
                    m_result.emplace(m_work());
            } catch (...) {
                m_error = std::current_exception();
            }
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        });
    }
    Result await_resume()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*m_result);
    }

private:
    using Stored = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    Work m_work;
    std::optional<Stored> m_result;
    std::exception_ptr m_error;
};

template<typename Work>
QCoro::Task<typename OffThreadCall<Work>::Result> offThread(Work work)
{
    OffThreadCall<Work> call(std::move(work)); // named: see SqlPool::run
    if constexpr (std::is_void_v<typename OffThreadCall<Work>::Result>)
        co_await call;
    else
        co_return co_await call;
}

} // namespace halcyra::server
