#pragma once

#include <QLoggingCategory>
#include <QString>

#include <qcorotask.h>

namespace halcyra {

// Starts work that nobody waits for. A failure is not dropped: it is logged as
// failurePrefix + the error's text form (for example "Failed to upload recording: ").
void startDetached(QCoro::Task<> task, QString failurePrefix);
void startDetached(QCoro::Task<> task, QString failurePrefix, const QLoggingCategory &category);

} // namespace halcyra
