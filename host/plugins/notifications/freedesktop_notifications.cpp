#include "freedesktop_notifications.h"

#include "core/logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace halcyra::host {

namespace {
// The server's own default time a notification stays.
constexpr int serverDefaultTimeout = -1;
} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

void FreedesktopNotifications::show(const DesktopNotification &notification)
{
    // The id to replace comes with the answer to the call under way: wait for it.
    if (m_sending) {
        m_waiting = notification;
        return;
    }
    send(notification);
}

void FreedesktopNotifications::send(const DesktopNotification &notification)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    QVariantMap hints;
    const QString icon = notification.icon.isLocalFile() ? notification.icon.toString(QUrl::FullyEncoded) : QString();
    if (!icon.isEmpty())
        hints.insert(QStringLiteral("image-path"), icon);
    // Servers that keep a history would otherwise fill it with one entry per song.
    hints.insert(QStringLiteral("transient"), true);
    hints.insert(QStringLiteral("category"), QStringLiteral("x-halcyra.title"));
    // Notification bodies may hold markup; a title is plain text.
    QString body = notification.body.toHtmlEscaped();
    call << QStringLiteral("Halcyra Radio") << m_shownId << icon << notification.summary << body << QStringList() << hints
         << serverDefaultTimeout;
    m_sending = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError())
            qCInfo(lcApp).noquote() << QStringLiteral("Title not shown on the desktop: ") + reply.error().message();
        else
            m_shownId = reply.value();
        m_sending = false;
        Q_EMIT answered();
        if (m_waiting)
            send(*std::exchange(m_waiting, std::nullopt));
    });
}

} // namespace halcyra::host
