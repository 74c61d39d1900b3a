/*
 * Runs each unawaited task inside a wrapper coroutine that catches any failure. The wrapper logs
 * the prefixed error text with secrets redacted, then passes the exception to the process-wide
 * reporter. The reporter is a function-local static, so setDetachedFailureReporter and every
 * failing task use the same function object.
 */
#include "start_detached.h"

#include "errors.h"
#include "logging.h"

namespace halcyra {

namespace {
DetachedFailureReporter &failureReporter()
{
    static DetachedFailureReporter reporter;
    return reporter;
}

QCoro::Task<> runLogged(QCoro::Task<> task, QString failurePrefix, const QLoggingCategory *category)
{
    try {
        co_await std::move(task);
    } catch (...) {
        const auto error = std::current_exception();
        qCDebug((*category)).noquote() << redactSecrets(failurePrefix + errorText(error));
        // An empty function tests false, so reporting is skipped until a reporter is installed,
        // and again after one is reset to nullptr.
        if (const auto &report = failureReporter())
            report(error, failurePrefix);
    }
}
} // namespace

void startDetached(QCoro::Task<> task, QString failurePrefix)
{
    startDetached(std::move(task), std::move(failurePrefix), lcApp());
}

void startDetached(QCoro::Task<> task, QString failurePrefix, const QLoggingCategory &category)
{
    // The runner outlives its Task handle: QCoro keeps an unawaited coroutine running.
    runLogged(std::move(task), std::move(failurePrefix), &category);
}

void setDetachedFailureReporter(DetachedFailureReporter reporter)
{
    failureReporter() = std::move(reporter);
}

} // namespace halcyra
