/*
 * Reads one QElapsedTimer, started on the first call, so milliseconds count from that call onward.
 */
#include "util/steady_clock.h"

#include <QElapsedTimer>

namespace halcyra::server {

qint64 steadyMilliseconds()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace halcyra::server
