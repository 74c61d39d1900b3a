#pragma once

#include <QAbstractEventDispatcher>
#include <QHash>
#include <QList>
#include <QMultiHash>

#include <atomic>
#include <chrono>
#include <set>
#include <utility>

namespace halcyra::server {

// The service's main loop, waiting with epoll. Qt's own loops hand every registered socket
// to poll() on every turn, so each idle keep-alive connection made every request slower;
// here a turn costs the same with ten connections open or ten thousand. Timers are kept in
// deadline order. Install it before the application object exists.
class EpollEventDispatcher final : public QAbstractEventDispatcher {
    Q_OBJECT
public:
    explicit EpollEventDispatcher(QObject *parent = nullptr);
    ~EpollEventDispatcher() override;

    // False when the kernel refused the epoll or eventfd descriptor; do not install it then.
    bool isValid() const { return m_epoll >= 0 && m_wake >= 0; }

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;

private:
    using Clock = std::chrono::steady_clock;
    using Deadline = std::pair<Clock::time_point, int>; // deadline, timer id

    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
        QSocketNotifier *exception = nullptr;
        bool alwaysReady = false; // a regular file: epoll refuses it, poll() calls it ready
        bool isEmpty() const { return !read && !write && !exception; }
    };
    struct Timer {
        qint64 interval;
        Qt::TimerType type;
        QObject *object;
        Clock::time_point deadline;
    };

    void watchDescriptor(int fd, Watch &watch, bool isNew);
    void markPending(int fd, quint32 events);
    void markPending(QSocketNotifier *notifier);
    int activateSocketNotifiers();
    int activateTimers();
    int millisecondsToNextTimer() const;
    void drainWakeUp();

    int m_epoll = -1;
    int m_wake = -1;
    std::atomic<bool> m_wakePending{false};
    std::atomic<bool> m_interrupted{false};

    QHash<int, Watch> m_watches;
    QList<int> m_alwaysReady;
    QList<QSocketNotifier *> m_pending;

    QHash<int, Timer> m_timers;
    QMultiHash<QObject *, int> m_timersByObject;
    std::set<Deadline> m_deadlines;
};

} // namespace halcyra::server
