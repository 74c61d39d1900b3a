#pragma once

#include <QObject>

#include <memory>
#include <utility>

namespace halcyra::server {

// Ends a piece of network work before its time limit. The owner of the work (a mirror, the
// feed catalogue) aborts it when it stops; every wait of the work then ends at once, within
// the abort() call, so no coroutine is left waiting on the network when the service exits.
class AbortHandle : public QObject {
    Q_OBJECT
public:
    static std::shared_ptr<AbortHandle> create() { return std::make_shared<AbortHandle>(); }

    bool isAborted() const { return m_aborted; }
    void abort()
    {
        if (!std::exchange(m_aborted, true))
            Q_EMIT aborted();
    }

Q_SIGNALS:
    void aborted();

private:
    bool m_aborted = false;
};

using AbortPtr = std::shared_ptr<AbortHandle>;

} // namespace halcyra::server
