/*
 * Creates and tears down libmpv cores. createMpvHandle resets the numeric locale, applies each
 * option string before mpv_initialize, and throws AppError at the first refusal. The deleter
 * carried by the returned unique_ptr detaches the wake-up callback and, when an application
 * exists, hands the blocking shutdown to Qt's global thread pool.
 */
#include "mpv_handle.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <mpv/client.h>

#include <clocale>

namespace halcyra::host {

void MpvHandleDeleter::operator()(mpv_handle *handle) const
{
    if (!handle)
        return;
    // No more wake-ups towards an object that is going away.
    mpv_set_wakeup_callback(handle, nullptr, nullptr);
    if (QCoreApplication::instance())
        QThreadPool::globalInstance()->start([handle] { mpv_terminate_destroy(handle); });
    else
        mpv_terminate_destroy(handle);
}

MpvHandle createMpvHandle(const QList<QPair<QByteArray, QByteArray>> &options)
{
    std::setlocale(LC_NUMERIC, "C");
    MpvHandle handle(mpv_create());
    if (!handle)
        throw AppError(QStringLiteral("libmpv could not create a player"));
    // Options are set in list order. A failure on any one of them throws, and the handle's deleter
    // then ends the half-built core.
    for (const auto &[name, value] : options) {
        const int result = mpv_set_option_string(handle.get(), name.constData(), value.constData());
        if (result < 0)
            throw AppError(QStringLiteral("libmpv refused the option %1=%2: %3")
                               .arg(QString::fromUtf8(name), QString::fromUtf8(value),
                                    QString::fromUtf8(mpv_error_string(result))));
    }
    const int result = mpv_initialize(handle.get());
    if (result < 0)
        throw AppError(QStringLiteral("libmpv could not start: ") + QString::fromUtf8(mpv_error_string(result)));
    return handle;
}

} // namespace halcyra::host
