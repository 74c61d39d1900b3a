#include "util/work_slots.h"

#include <QMetaObject>

namespace halcyra::server {

WorkSlots::WorkSlots(int total, int perUser, QObject *parent)
    : QObject(parent)
    , m_total(qMax(1, total))
    , m_perUser(qMax(1, perUser))
{
}

bool WorkSlots::hasRoom(const QString &userId) const
{
    return m_running < m_total && (userId.isEmpty() || m_byUser.value(userId) < m_perUser);
}

QCoro::Task<std::shared_ptr<void>> WorkSlots::take(QString userId)
{
    while (!hasRoom(userId))
        co_await Wait{this};
    ++m_running;
    if (!userId.isEmpty())
        ++m_byUser[userId];
    co_return std::shared_ptr<void>(nullptr, [this, userId](void *) { release(userId); });
}

void WorkSlots::release(const QString &userId)
{
    --m_running;
    if (!userId.isEmpty() && --m_byUser[userId] <= 0)
        m_byUser.remove(userId);
    // Every waiter looks again, later: those still without room wait on. (Resumed from the
    // event loop, never from inside the frame that let the slot go.)
    for (const std::coroutine_handle<> waiting : std::exchange(m_waiting, {}))
        QMetaObject::invokeMethod(this, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

} // namespace halcyra::server
