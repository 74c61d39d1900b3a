#pragma once

#include "storage/database.h"
#include "storage/sql.h"

#include <qcorotask.h>

#include <QDeadlineTimer>
#include <QObject>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace halcyra::server {

// One worker's connection: opened on first use, re-opened after it is lost
// (at once the first time, then with a growing pause while the database stays
// away, answering DatabaseUnavailable meanwhile).
class SqlWorkerConnection {
public:
    static constexpr qint64 firstRetryMs = 100;
    static constexpr qint64 maxRetryMs = 2000;

    SqlWorkerConnection(QString url, int statementTimeoutMs);

    // Runs `work`; when it fails because the connection is gone, runs it once more on a new one.
    template<typename Work>
    auto execute(Work &work) -> decltype(work(std::declval<Database &>()))
    {
        Database &db = connection();
        try {
            return work(db);
        } catch (const StorageError &) {
            if (db.isAlive())
                throw;
            drop();
        }
        return work(connection());
    }

private:
    Database &connection();
    void drop();

    QString m_url;
    int m_statementTimeoutMs;
    std::unique_ptr<Database> m_db;
    QDeadlineTimer m_nextAttempt{0};
    qint64 m_retryMs = firstRetryMs;
};

// A few threads, each with its own connection (Qt SQL connections belong to
// the thread that opened them), so that no query runs on the event loop.
// `co_await pool.run(work)` runs `work(Database &)` on a free worker and
// resumes the coroutine on the pool's thread with its result or exception.
class SqlPool : public QObject {
    Q_OBJECT
public:
    SqlPool(const QString &url, int threads, int statementTimeoutMs, QObject *parent = nullptr);
    ~SqlPool() override;

    template<typename Work>
    class Call {
    public:
        using Result = decltype(std::declval<Work &>()(std::declval<Database &>()));

        Call(SqlPool &pool, Work work)
            : m_pool(pool)
            , m_work(std::move(work))
        {
        }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting)
        {
            ++m_pool.m_pending;
            m_pool.enqueue([this, waiting](SqlWorkerConnection &connection) {
                try {
                    if constexpr (std::is_void_v<Result>)
                        connection.execute(m_work);
                    else
                        m_result.emplace(connection.execute(m_work));
                } catch (...) {
                    m_error = std::current_exception();
                }
                m_pool.resume(waiting);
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
        SqlPool &m_pool;
        Work m_work;
        std::optional<Stored> m_result;
        std::exception_ptr m_error;
    };

    // `work` is kept in this coroutine's frame and runs on a worker thread: it must capture
    // values, not references. (A named awaitable: GCC 12 mishandles awaitable temporaries that
    // own objects, destroying their captures twice.)
    template<typename Work>
    QCoro::Task<typename Call<Work>::Result> run(Work work)
    {
        Call<Work> call(*this, std::move(work));
        if constexpr (std::is_void_v<typename Call<Work>::Result>)
            co_await call;
        else
            co_return co_await call;
    }

    // Runs the event loop until every call made so far has resumed its coroutine, or
    // `timeoutMs` passes; true when none is left. For shutdown: a coroutine left waiting
    // on a query is never freed, and its work would be lost halfway.
    bool finishPending(int timeoutMs);

signals:
    void drained(); // the last pending call has resumed its coroutine

private:
    using Job = std::function<void(SqlWorkerConnection &)>;
    void enqueue(Job job);
    void resume(std::coroutine_handle<> waiting);
    void workerLoop(SqlWorkerConnection connection);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
    int m_pending = 0; // calls not yet resumed; touched on the pool's thread only
};

} // namespace halcyra::server
