/*
 * Runs Qt's event loop on epoll. Socket notifiers are kept per descriptor in m_watches, with one
 * slot for each kind. Readiness from epoll_wait marks those notifiers pending, and they are then
 * sent SockAct events. Descriptors that epoll refuses are treated as ready on every turn. Timers
 * are kept in a hash by id, a multi-hash by object and a set ordered by deadline; the first
 * deadline in the set bounds the wait. An eventfd lets wakeUp and interrupt, which may come from
 * other threads, end a blocked wait.
 */
#include "epoll_event_dispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace halcyra::server {

namespace {

constexpr int maxEventsPerTurn = 256;

// Exception, and any kind not named, uses the exception slot.
QSocketNotifier *&slotFor(auto &watch, QSocketNotifier::Type type)
{
    switch (type) {
    case QSocketNotifier::Read:
        return watch.read;
    case QSocketNotifier::Write:
        return watch.write;
    case QSocketNotifier::Exception:
        break;
    }
    return watch.exception;
}

// The readiness each kind of notifier answers to, as poll()-based loops report it.
quint32 readinessFor(QSocketNotifier::Type type)
{
    // Hang-up and error wake every kind of notifier, so a closed peer is seen by readers and
    // writers alike.
    constexpr quint32 trouble = EPOLLHUP | EPOLLERR;
    switch (type) {
    case QSocketNotifier::Read:
        return EPOLLIN | EPOLLRDHUP | trouble;
    case QSocketNotifier::Write:
        return EPOLLOUT | trouble;
    case QSocketNotifier::Exception:
        break;
    }
    return EPOLLPRI | trouble;
}

// For example, 2400 ms becomes (2900 / 1000) * 1000 = 2000, 2600 becomes 3000, and 300 becomes 0
// and is then raised to 1000.
qint64 coarsened(qint64 interval, Qt::TimerType type)
{
    // Very coarse timers keep whole seconds, as Qt's own loops do.
    if (type == Qt::VeryCoarseTimer && interval > 0)
        return qMax<qint64>(1000, (interval + 500) / 1000 * 1000);
    return interval;
}

} // namespace

EpollEventDispatcher::EpollEventDispatcher(QObject *parent)
    : QAbstractEventDispatcher(parent)
    , m_epoll(epoll_create1(EPOLL_CLOEXEC))
    , m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // On failure the descriptor stays negative and isValid reports false.
    if (m_epoll < 0 || m_wake < 0) {
        qWarning("event loop: cannot create epoll descriptors: %s", std::strerror(errno));
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_wake;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event) != 0) {
        qWarning("event loop: cannot watch the wake-up descriptor: %s", std::strerror(errno));
        ::close(m_wake);
        m_wake = -1;
    }
}

EpollEventDispatcher::~EpollEventDispatcher()
{
    if (m_wake >= 0)
        ::close(m_wake);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    // A request to interrupt made before this turn began is dropped here.
    m_interrupted.store(false, std::memory_order_relaxed);
    emit awake();
    QCoreApplication::sendPostedEvents();

    const bool includeTimers = !(flags & QEventLoop::X11ExcludeTimers);
    const bool includeSockets = !(flags & QEventLoop::ExcludeSocketNotifiers);
    // Descriptors that are always ready would make any wait pointless, so the loop only polls
    // while sockets are included.
    const bool mayWait = (flags & QEventLoop::WaitForMoreEvents) && !m_interrupted.load(std::memory_order_relaxed)
                         && (m_alwaysReady.isEmpty() || !includeSockets);
    int timeout = 0;
    if (mayWait) {
        // A timeout of -1 waits with no limit, used when timers are excluded or none are
        // registered; a timeout of 0 only polls.
        timeout = includeTimers ? millisecondsToNextTimer() : -1;
        emit aboutToBlock();
    }
    if (m_interrupted.load(std::memory_order_relaxed))
        return false;

    epoll_event events[maxEventsPerTurn];
    int ready = -1;
    // Signals interrupt epoll_wait with EINTR, and the wait is retried with the same timeout.
    do {
        ready = epoll_wait(m_epoll, events, maxEventsPerTurn, timeout);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        qWarning("event loop: epoll_wait failed: %s", std::strerror(errno));
    if (timeout != 0)
        emit awake();

    int handled = 0;
    for (int i = 0; i < ready; ++i) {
        // The wake-up descriptor counts as handled, so a wakeUp makes processEvents return true.
        if (events[i].data.fd == m_wake) {
            drainWakeUp();
            ++handled;
        } else if (includeSockets) {
            markPending(events[i].data.fd, events[i].events);
        }
    }
    if (includeSockets) {
        for (const int fd : std::as_const(m_alwaysReady))
            markPending(fd, EPOLLIN | EPOLLOUT);
        // Sockets are dispatched before timers in each turn.
        handled += activateSocketNotifiers();
    }
    if (includeTimers)
        handled += activateTimers();
    return handled > 0;
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = static_cast<int>(notifier->socket());
    // Whether the descriptor is new decides between adding it to epoll and modifying it.
    const bool isNew = !m_watches.contains(fd);
    Watch &watch = m_watches[fd];
    QSocketNotifier *&slot = slotFor(watch, notifier->type());
    if (slot && slot != notifier)
        qWarning("event loop: several socket notifiers of one kind for descriptor %d", fd);
    // A second notifier of the same kind replaces the first in its slot after the warning.
    slot = notifier;
    watchDescriptor(fd, watch, isNew);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = static_cast<int>(notifier->socket());
    // The notifier is taken off the pending list first so activateSocketNotifiers never sends to
    // it after this.
    m_pending.removeAll(notifier);
    auto found = m_watches.find(fd);
    if (found == m_watches.end())
        return;
    QSocketNotifier *&slot = slotFor(*found, notifier->type());
    if (slot != notifier)
        return;
    slot = nullptr;
    // If other kinds are still registered, the descriptor is re-armed with the smaller event mask.
    if (!found->isEmpty()) {
        watchDescriptor(fd, *found, false);
        return;
    }
    if (found->alwaysReady)
        m_alwaysReady.removeAll(fd);
    else
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr); // fails harmlessly when fd was closed first
    m_watches.erase(found);
}

void EpollEventDispatcher::watchDescriptor(int fd, Watch &watch, bool isNew)
{
    if (watch.alwaysReady)
        return;
    epoll_event event{};
    event.data.fd = fd;
    if (watch.read)
        event.events |= EPOLLIN | EPOLLRDHUP;
    if (watch.write)
        event.events |= EPOLLOUT;
    if (watch.exception)
        event.events |= EPOLLPRI;
    // The fallbacks cover cases where epoll's own view differs from isNew, such as a descriptor
    // closed and reopened under the same number. Hang-up and error need no bits, since epoll
    // always reports them.
    int result = epoll_ctl(m_epoll, isNew ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &event);
    if (result != 0 && errno == EEXIST)
        result = epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &event);
    else if (result != 0 && errno == ENOENT)
        result = epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    if (result == 0)
        return;
    if (errno == EPERM) {
        // Regular files are always readable and writable to poll(); epoll will not take them.
        watch.alwaysReady = true;
        m_alwaysReady.append(fd);
        return;
    }
    qWarning("event loop: cannot watch descriptor %d: %s", fd, std::strerror(errno));
}

void EpollEventDispatcher::markPending(int fd, quint32 events)
{
    const auto found = m_watches.constFind(fd);
    if (found == m_watches.cend()) {
        // Closed and reused, or never ours: stop hearing about it.
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        return;
    }
    // One event can make several kinds of notifier pending, for example EPOLLIN together with
    // EPOLLHUP.
    if (found->read && (events & readinessFor(QSocketNotifier::Read)))
        markPending(found->read);
    if (found->write && (events & readinessFor(QSocketNotifier::Write)))
        markPending(found->write);
    if (found->exception && (events & readinessFor(QSocketNotifier::Exception)))
        markPending(found->exception);
}

void EpollEventDispatcher::markPending(QSocketNotifier *notifier)
{
    // A notifier is kept once, in the order it first became pending.
    if (!m_pending.contains(notifier))
        m_pending.append(notifier);
}

int EpollEventDispatcher::activateSocketNotifiers()
{
    // A handler may unregister or delete any notifier still pending; unregistering takes it
    // off the list, so whatever is taken from the list is alive.
    int activated = 0;
    while (!m_pending.isEmpty()) {
        QSocketNotifier *notifier = m_pending.takeFirst();
        QEvent event(QEvent::SockAct);
        QCoreApplication::sendEvent(notifier, &event);
        ++activated;
    }
    return activated;
}

void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object)
{
    const qint64 effective = coarsened(interval, timerType);
    // The three timer containers must stay in step: the set's key must equal the deadline stored
    // in m_timers, or unregisterTimer cannot erase it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(effective);
    m_timers.insert(timerId, Timer{effective, timerType, object, deadline});
    m_timersByObject.insert(object, timerId);
    m_deadlines.emplace(deadline, timerId);
}

bool EpollEventDispatcher::unregisterTimer(int timerId)
{
    const auto found = m_timers.find(timerId);
    if (found == m_timers.end())
        return false;
    m_deadlines.erase({found->deadline, timerId});
    m_timersByObject.remove(found->object, timerId);
    m_timers.erase(found);
    return true;
}

bool EpollEventDispatcher::unregisterTimers(QObject *object)
{
    const QList<int> ids = m_timersByObject.values(object);
    for (const int id : ids)
        unregisterTimer(id);
    return !ids.isEmpty();
}

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> timers;
    for (auto it = m_timersByObject.constFind(object); it != m_timersByObject.cend() && it.key() == object; ++it) {
        const Timer &timer = m_timers[it.value()];
        // The interval is narrowed to int to fit TimerInfo.
        timers.append(TimerInfo(it.value(), static_cast<int>(timer.interval), timer.type));
    }
    return timers;
}

int EpollEventDispatcher::remainingTime(int timerId)
{
    const auto found = m_timers.constFind(timerId);
    if (found == m_timers.cend())
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(found->deadline - Clock::now()).count();
    // A timer that is overdue reports 0, and an unknown id reports -1.
    return static_cast<int>(std::clamp<qint64>(left, 0, INT_MAX));
}

int EpollEventDispatcher::activateTimers()
{
    // Each timer due now fires once per turn: one that restarts itself at zero waits for the
    // next turn instead of starving the sockets.
    const Clock::time_point now = Clock::now();
    QList<int> due;
    // The due ids are collected before any fires, because handlers may add or remove timers and
    // change the set.
    for (auto it = m_deadlines.cbegin(); it != m_deadlines.cend() && it->first <= now; ++it)
        due.append(it->second);

    int fired = 0;
    for (const int id : std::as_const(due)) {
        const auto found = m_timers.find(id);
        if (found == m_timers.end() || found->deadline > now)
            continue; // stopped, or started afresh, by an earlier handler of this turn
        m_deadlines.erase({found->deadline, id});
        // For example, with an interval of 100, deadline 1000 and now 1350, the next deadline
        // would be 1100, which has already passed, so it becomes 1450.
        Clock::time_point next = found->deadline + std::chrono::milliseconds(found->interval);
        if (next <= now) // fell behind: carry on from now rather than firing a burst
            next = now + std::chrono::milliseconds(found->interval);
        found->deadline = next;
        m_deadlines.emplace(next, id);
        // The object is copied out before sending because a handler may unregister this timer,
        // which erases the entry that found points to.
        QObject *object = found->object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        ++fired;
    }
    return fired;
}

int EpollEventDispatcher::millisecondsToNextTimer() const
{
    if (m_deadlines.empty())
        return -1;
    const auto left = m_deadlines.cbegin()->first - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    // Rounded up: waking a little early would only turn the loop once more for nothing.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(qMin<qint64>(milliseconds, INT_MAX));
}

void EpollEventDispatcher::wakeUp()
{
    // Only the first wakeUp between drains writes to the eventfd; EAGAIN means its counter is
    // already full, which still wakes the loop.
    if (m_wakePending.exchange(true, std::memory_order_acq_rel))
        return;
    const quint64 one = 1;
    if (::write(m_wake, &one, sizeof one) < 0 && errno != EAGAIN)
        qWarning("event loop: cannot wake up: %s", std::strerror(errno));
}

void EpollEventDispatcher::drainWakeUp()
{
    quint64 count = 0;
    // The non-blocking eventfd is read until the read fails, then the flag is cleared so the next
    // wakeUp writes again.
    while (::read(m_wake, &count, sizeof count) > 0) {
    }
    m_wakePending.store(false, std::memory_order_release);
}

void EpollEventDispatcher::interrupt()
{
    m_interrupted.store(true, std::memory_order_relaxed);
    // Waking makes a blocked epoll_wait return so the loop can see the flag.
    wakeUp();
}

} // namespace halcyra::server
