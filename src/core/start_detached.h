#pragma once

#include <QLoggingCategory>
#include <QString>

#include <qcorotask.h>

#include <exception>
#include <functional>

namespace halcyra {

// Starts work that nobody waits for. A failure is not dropped: it is logged as
// failurePrefix + the error's text form (for example "Failed to upload recording: "), and
// handed to the detached-failure reporter with that prefix as its context.
void startDetached(QCoro::Task<> task, QString failurePrefix);
void startDetached(QCoro::Task<> task, QString failurePrefix, const QLoggingCategory &category);

// Where failures of detached work go besides the log: the crash reporter, installed by the
// bootstrap for the life of the app. An empty function turns reporting off.
using DetachedFailureReporter = std::function<void(std::exception_ptr error, const QString &context)>;
void setDetachedFailureReporter(DetachedFailureReporter reporter);

} // namespace halcyra
