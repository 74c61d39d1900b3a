#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace halcyra::server {

// Turns SIGINT and SIGTERM into a Qt signal through a self-pipe, so that the
// shutdown runs on the event loop and not inside the signal handler.
class SignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

Q_SIGNALS:
    void terminationRequested();

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace halcyra::server
