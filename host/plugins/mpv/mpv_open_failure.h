#pragma once

#include <QStringList>

#include <exception>

namespace halcyra::host {

// What libmpv told us about an open that did not reach the first audio. libmpv reports
// only a generic code in its end-of-file event; the cause is in its log lines.
struct MpvOpenFailure {
    int errorCode = 0;            // mpv error code of the end-of-file event, 0 for a plain end
    QStringList logLines;         // warnings and errors logged since the open began
    bool networkLimitReached = false; // mpv's own network time limit passed meanwhile
};

// The error the player's open() fails with: TimeoutError for time limits, SocketError when
// the server could not be reached, AppError with libmpv's most specific text otherwise.
std::exception_ptr classifyOpenFailure(const MpvOpenFailure &failure);

// The most telling line for an error message: the cause, not the "Failed to open" summary.
QString mostSpecificLine(const QStringList &logLines);

} // namespace halcyra::host
