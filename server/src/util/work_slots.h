#pragma once

#include <qcorotask.h>

#include <QHash>
#include <QObject>
#include <QString>

#include <coroutine>
#include <memory>
#include <vector>

namespace halcyra::server {

// Costly jobs (feed fetches, ffmpeg runs) running at once, in total and per user. A job past
// either bound waits for a slot instead of failing.
class WorkSlots : public QObject {
    Q_OBJECT
public:
    WorkSlots(int total, int perUser, QObject *parent = nullptr);

    // A slot for `userId` (empty: the service's own work, counted in the total only), held
    // until the handle goes.
    QCoro::Task<std::shared_ptr<void>> take(QString userId);
    int running() const { return m_running; }

private:
    struct Wait {
        WorkSlots *owner;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { owner->m_waiting.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    bool hasRoom(const QString &userId) const;
    void release(const QString &userId);

    int m_total, m_perUser;
    int m_running = 0;
    QHash<QString, int> m_byUser;
    std::vector<std::coroutine_handle<>> m_waiting;
};

} // namespace halcyra::server
