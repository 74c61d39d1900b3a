#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <memory>

struct mpv_handle;

namespace halcyra::host {

// Ends an mpv core. Shutting down waits for libmpv's threads (an open in progress must
// notice the cancel first), so it runs on Qt's global thread pool, which the application
// waits for when it quits; without an application it runs here.
struct MpvHandleDeleter {
    void operator()(mpv_handle *handle) const;
};
using MpvHandle = std::unique_ptr<mpv_handle, MpvHandleDeleter>;

// A new, initialised mpv core; throws AppError when libmpv refuses.
// libmpv requires the C numeric locale, which Qt may have changed: it is set back first.
MpvHandle createMpvHandle(const QList<QPair<QByteArray, QByteArray>> &options);

} // namespace halcyra::host
