/*
 * Lets a new start pass its work to the instance that already owns the MPRIS name, by calling that
 * instance's OpenUri and Raise over the session bus with blocking calls.
 */
#include "single_instance.h"

#include "mpris_properties.h"

#include "core/logging.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace halcyra::host {

namespace {
// A running instance answers at once; one that hangs must not hold this start for long.
constexpr int answerTimeLimitMs = 5000;

bool call(QDBusConnection &bus, const QString &interface, const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(mpris::serviceName(), mpris::objectPath(), interface, method);
    message.setArguments(arguments);
    // This blocks the start for up to 5 s; a timeout comes back as an ErrorMessage and is treated
    // like any failed call.
    const QDBusMessage reply = bus.call(message, QDBus::Block, answerTimeLimitMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcApp).noquote() << QStringLiteral("The running Halcyra Radio did not answer (") + reply.errorMessage()
                + QStringLiteral("); starting another");
        return false;
    }
    return true;
}
} // namespace

bool handOverToRunningInstance(const std::optional<QUrl> &playUrl)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no bus, or no owner of the name, there is nothing to hand over to.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(mpris::serviceName()).value())
        return false;
    if (playUrl && !call(bus, mpris::playerInterface(), QStringLiteral("OpenUri"), {playUrl->toString(QUrl::FullyEncoded)}))
        return false;
    // OpenUri is called before Raise, so if handing over the address fails, this start keeps it
    // and plays it itself.
    return call(bus, mpris::rootInterface(), QStringLiteral("Raise"));
}

} // namespace halcyra::host
