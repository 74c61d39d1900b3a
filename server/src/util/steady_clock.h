#pragma once

#include <QtGlobal>

#include <functional>

namespace halcyra::server {

// Monotonic milliseconds since the process started; parts that keep time take a
// Clock so their tests can set it.
using Clock = std::function<qint64()>;
qint64 steadyMilliseconds();

} // namespace halcyra::server
