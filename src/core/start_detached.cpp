#include "start_detached.h"

#include "errors.h"
#include "logging.h"

namespace halcyra {

namespace {
QCoro::Task<> runLogged(QCoro::Task<> task, QString failurePrefix, const QLoggingCategory *category)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qCDebug((*category)).noquote() << redactSecrets(failurePrefix + errorText(std::current_exception()));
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

} // namespace halcyra
