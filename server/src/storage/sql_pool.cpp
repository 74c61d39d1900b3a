/*
 * Runs database work on a fixed set of worker threads, each owning a SqlWorkerConnection that
 * opens its Database lazily. A Call counts itself in m_pending and enqueues a job. A worker pops
 * jobs from the shared deque under m_mutex, runs them through its connection and passes the
 * coroutine to resume. resume queues the resumption onto the pool's own thread.
 */
#include "storage/sql_pool.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

namespace halcyra::server {

SqlWorkerConnection::SqlWorkerConnection(QString url, int statementTimeoutMs)
    : m_url(std::move(url))
    , m_statementTimeoutMs(statementTimeoutMs)
{
}

// Each failed open doubles the pause, up to the cap: the waits go 100, 200, 400, 800, 1600, 2000,
// 2000 ms. A successful open resets the pause to 100.
Database &SqlWorkerConnection::connection()
{
    if (m_db)
        return *m_db;
    // Within the pause no connect is tried; the request fails at once.
    if (!m_nextAttempt.hasExpired())
        throw DatabaseUnavailable("database connection lost; next attempt in "
                                  + std::to_string(m_nextAttempt.remainingTime()) + " ms");
    try {
        m_db = std::make_unique<Database>(m_url, m_statementTimeoutMs);
        m_retryMs = firstRetryMs;
        return *m_db;
    } catch (const StorageError &error) {
        m_nextAttempt = QDeadlineTimer(m_retryMs);
        m_retryMs = qMin(m_retryMs * 2, maxRetryMs);
        throw DatabaseUnavailable(error.what());
    }
}

void SqlWorkerConnection::drop()
{
    m_db.reset();
    m_nextAttempt = QDeadlineTimer(0); // the first new attempt comes at once
}

SqlPool::SqlPool(const QString &url, int threads, int statementTimeoutMs, QObject *parent)
    : QObject(parent)
{
    // The connection is built inside the thread's lambda, so each Database is opened on the thread
    // that uses it.
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this, url, statementTimeoutMs] { workerLoop(SqlWorkerConnection(url, statementTimeoutMs)); });
}

SqlPool::~SqlPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear(); // left after finishPending: their coroutines are never resumed
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void SqlPool::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SqlPool::resume(std::coroutine_handle<> waiting)
{
    // Workers never resume coroutines themselves, which keeps m_pending on one thread without a
    // lock.
    QMetaObject::invokeMethod(
        this,
        [this, waiting] {
            --m_pending;
            waiting.resume();
            if (m_pending == 0)
                emit drained();
        },
        Qt::QueuedConnection);
}

bool SqlPool::finishPending(int timeoutMs)
{
    if (m_pending == 0)
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &SqlPool::drained, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    // Queued resumptions run inside this nested loop, and a resumed coroutine may start another
    // call and raise m_pending again.
    loop.exec();
    return m_pending == 0;
}

void SqlPool::workerLoop(SqlWorkerConnection connection)
{
    while (true) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            // The predicate absorbs spurious wakeups. Stopping wins over queued jobs.
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs unlocked so other workers can take jobs meanwhile.
        job(connection);
    }
}

} // namespace halcyra::server
