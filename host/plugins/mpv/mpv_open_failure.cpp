/*
 * Turns what libmpv logged during a failed open into one exception. The log lines are scanned
 * case-insensitively for time-limit phrases first, then for socket phrases. Only after that is the
 * first non-summary line chosen as the message, with libmpv's summary, the network-limit flag or
 * the event's error code as fallbacks. Log text passes through redactSecrets before it becomes an
 * error message.
 */
#include "mpv_open_failure.h"

#include "core/errors.h"
#include "core/logging.h"

#include <mpv/client.h>

namespace halcyra::host {

namespace {

bool containsAny(const QString &line, std::initializer_list<QLatin1StringView> needles)
{
    for (const auto needle : needles) {
        if (line.contains(needle, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isTimeLimitLine(const QString &line)
{
    return containsAny(line, {QLatin1StringView("timed out"), QLatin1StringView("timeout")});
}

bool isSocketLine(const QString &line)
{
    return containsAny(line, {QLatin1StringView("Connection refused"), QLatin1StringView("Connection reset"),
                              QLatin1StringView("Failed to resolve hostname"), QLatin1StringView("Name or service not known"),
                              QLatin1StringView("No route to host"), QLatin1StringView("Network is unreachable"),
                              QLatin1StringView("Host is unreachable"), QLatin1StringView("Broken pipe"),
                              QLatin1StringView("Connection aborted")});
}

// libmpv's summary lines, used only when nothing more specific was logged.
bool isSummaryLine(const QString &line)
{
    return line.startsWith(QLatin1StringView("Failed to open")) || line.startsWith(QLatin1StringView("stream: Failed to open"));
}

} // namespace

// Returns the first non-empty line that is not a summary. Only when every line is a summary or
// empty does it return the first summary, and an empty list gives an empty string. Example:
// {"Failed to open x", "", "HTTP error 403"} gives "HTTP error 403".
QString mostSpecificLine(const QStringList &logLines)
{
    QString summary;
    for (const QString &line : logLines) {
        if (line.isEmpty())
            continue;
        if (!isSummaryLine(line))
            return line;
        if (summary.isEmpty())
            summary = line;
    }
    return summary;
}

std::exception_ptr classifyOpenFailure(const MpvOpenFailure &failure)
{
    // A time-limit line wins over a socket line even when the socket line was logged earlier.
    for (const QString &line : failure.logLines) {
        if (isTimeLimitLine(line))
            return std::make_exception_ptr(TimeoutError(redactSecrets(line)));
    }
    for (const QString &line : failure.logLines) {
        if (isSocketLine(line))
            return std::make_exception_ptr(SocketError(redactSecrets(line)));
    }
    const QString cause = mostSpecificLine(failure.logLines);
    // When mpv's own network limit passed and nothing better than a summary was logged, a timeout
    // is reported in place of the summary's text.
    if (failure.networkLimitReached && (cause.isEmpty() || isSummaryLine(cause)))
        return std::make_exception_ptr(TimeoutError(QStringLiteral("The server did not answer in time")));
    if (!cause.isEmpty())
        return std::make_exception_ptr(AppError(redactSecrets(cause)));
    if (failure.errorCode == 0)
        return std::make_exception_ptr(AppError(QStringLiteral("The stream ended before any audio arrived")));
    return std::make_exception_ptr(AppError(QString::fromUtf8(mpv_error_string(failure.errorCode))));
}

} // namespace halcyra::host
